// The browser build's HTTP backend: the browser's own fetch (its HTTPS, its certificate checks). It keeps
// the guarantees of platform/Http.h: https only, no redirect followed (the browser's "manual" mode gives an
// opaque reply, which counts as a reply without a body), the body bounded while it arrives (past the
// bound the reading stops and the call ends as TooLarge), and the time-out. The reply is then checked by
// the same code as on the desktop (outreach/DonationReply).
//
// The CA file of the settings has no meaning here: the browser trusts what it trusts.
//
// The endpoint is on another origin than the page: it must answer with Access-Control-Allow-Origin naming
// the page's origin (or "*"), else the browser withholds the reply and the call is a connection error.
//
// Main thread: fetch is started and completed there (Http's calls are main-thread calls).
#include <emscripten.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/Http.h"
#include "platform/net/CurlHttp.h"

namespace {

// The calls under way, by the number the page's script knows them by.
std::map<int, std::shared_ptr<HttpCallState>>& Pending() {
    static std::map<int, std::shared_ptr<HttpCallState>> pending;
    return pending;
}

// How a fetch ended without a reply, as the script reports it.
enum Failure { kNone = 0, kNetwork = 1, kTimeout = 2, kTooLarge = 3, kRedirect = 4 };

void Finish(HttpCallState& state, HttpOutcome outcome, long status, std::string errorText) {
    state.outcome = outcome;
    state.status = status;
    state.errorText = std::move(errorText);
    state.done.store(true, std::memory_order_release);
}

}  // namespace

extern "C" {

// The room for a reply's body of `size` bytes, which the script fills before talomir_fetch_done.
EMSCRIPTEN_KEEPALIVE char* talomir_fetch_body(int id, int size) {
    auto it = Pending().find(id);
    if (it == Pending().end() || size < 0) return nullptr;
    it->second->body.assign(size_t(size), '\0');
    return it->second->body.data();
}

EMSCRIPTEN_KEEPALIVE void talomir_fetch_done(int id, int failure, int status, int limit) {
    auto it = Pending().find(id);
    if (it == Pending().end()) return;
    std::shared_ptr<HttpCallState> state = std::move(it->second);
    Pending().erase(it);
    switch (failure) {
        case kNone:
            Finish(*state, HttpOutcome::Reply, status, {});
            break;
        case kRedirect:
            state->body.clear();
            Finish(*state, HttpOutcome::Reply, status, "a redirect, not followed");
            break;
        case kTooLarge:
            state->body.clear();
            Finish(*state, HttpOutcome::TooLarge, status,
                   "reply larger than " + std::to_string(limit) + " bytes");
            break;
        case kTimeout:
            Finish(*state, HttpOutcome::ConnectionError, 0, "no reply within the time-out");
            break;
        default:
            // The browser says no more: no network, no host, a refused or untrusted connection, or a reply
            // without the CORS header that lets this page read it.
            Finish(*state, HttpOutcome::ConnectionError, 0,
                   "the browser's fetch failed (no network, an untrusted connection, or no "
                   "Access-Control-Allow-Origin header in the reply)");
            break;
    }
}

}  // extern "C"

// clang-format off
EM_JS(void, talomir_fetch, (int id, const char* urlText, const char* formText, int timeoutMs, int limit), {
    const url = UTF8ToString(urlText);
    const form = UTF8ToString(formText);
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(function() { timedOut = true; controller.abort(); }, timeoutMs);
    const done = function(failure, status, chunks, size) {
        clearTimeout(timer);
        if (chunks) {
            const at = _talomir_fetch_body(id, size);
            const heap = new Uint8Array(wasmMemory.buffer);
            let offset = at;
            for (const chunk of chunks) { heap.set(chunk, offset); offset += chunk.length; }
        }
        _talomir_fetch_done(id, failure, status, limit);
    };
    fetch(url, {
        method: 'POST',
        headers: {'Content-Type': 'application/x-www-form-urlencoded'},
        body: form,
        redirect: 'manual',
        cache: 'no-store',
        credentials: 'omit',
        signal: controller.signal,
    }).then(async function(response) {
        if (response.type === 'opaqueredirect') { done(4, 0, null, 0); return; }
        const chunks = [];
        let size = 0;
        if (response.body) {
            const reader = response.body.getReader();
            for (;;) {
                const part = await reader.read();
                if (part.done) break;
                size += part.value.length;
                if (size > limit) {
                    reader.cancel().catch(function() {});
                    done(3, response.status, null, 0);
                    return;
                }
                chunks.push(part.value);
            }
        }
        done(0, response.status, chunks, size);
    }).catch(function() { done(timedOut ? 2 : 1, 0, null, 0); });
});
// clang-format on

namespace {

class FetchHttp final : public HttpBackend {
  public:
    void Start(const HttpRequest& request, std::shared_ptr<HttpCallState> state) override {
        if (!request.url.starts_with("https://")) {
            Finish(*state, HttpOutcome::ConnectionError, 0, "only https addresses are requested");
            return;
        }
        const int id = next_++;
        Pending()[id] = state;
        const std::string form = Http::EncodeForm(request.form);
        const int timeoutMs = int(request.timeoutSeconds * 1000.0 + 0.5);
        const size_t limit = std::min(request.maxBodyBytes, size_t(1) << 30);
        talomir_fetch(id, request.url.c_str(), form.c_str(), timeoutMs, int(limit));
    }

  private:
    int next_ = 1;
};

}  // namespace

namespace CurlHttp {

void Install() {
    Http::SetBackend(std::make_shared<FetchHttp>());
}

void Shutdown() {
    Http::SetBackend(nullptr);
}

}  // namespace CurlHttp
