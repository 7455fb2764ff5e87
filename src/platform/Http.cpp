/*
 * Hands form requests to a replaceable backend and gives the caller a handle on the shared result.
 * Post creates the state, wraps it in an HttpCall and passes the same state to the backend, which
 * fills it and sets done last. Until a backend is set, a built-in one fails requests on the spot;
 * FakeHttp answers from a callback, at once or after some ticks.
 */
#include "platform/Http.h"

#include <mutex>

namespace {

// The backend of a build without a network library (the command-line tool, and the game before the real
// backend is installed).
class NoHttp : public HttpBackend {
  public:
    void Start(const HttpRequest&, std::shared_ptr<HttpCallState> state) override {
        state->outcome = HttpOutcome::ConnectionError;
        state->errorText = "no HTTP client in this build";
        // The release store comes after the other fields and pairs with the acquire load in
        // IsDone, so a reader that sees done also sees them.
        state->done.store(true, std::memory_order_release);
    }
};

std::mutex g_mutex;

// Built on first use. The reference is to the shared slot itself, so callers hold g_mutex while
// they use it.
std::shared_ptr<HttpBackend>& Slot() {
    static std::shared_ptr<HttpBackend> backend = std::make_shared<NoHttp>();
    return backend;
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Works on bytes, so é in UTF-8 becomes %C3%A9 and a space %20. The unsigned type keeps both hex
// indexes within 0..15.
void AppendEncoded(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

}  // namespace

std::shared_ptr<HttpCall> Http::Post(const HttpRequest& request) {
    auto state = std::make_shared<HttpCallState>();
    auto call = std::make_shared<HttpCall>(state);
    // backend() returns its own shared pointer, which keeps the backend alive through Start even
    // if SetBackend replaces it meanwhile; the lock is already released by then.
    backend()->Start(request, state);
    return call;
}

void Http::SetBackend(std::shared_ptr<HttpBackend> backend) {
    std::lock_guard lock(g_mutex);
    Slot() = backend ? std::move(backend) : std::make_shared<NoHttp>();
}

std::shared_ptr<HttpBackend> Http::backend() {
    std::lock_guard lock(g_mutex);
    return Slot();
}

std::string Http::EncodeForm(const std::vector<std::pair<std::string, std::string>>& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        if (!out.empty()) out += '&';
        AppendEncoded(out, name);
        out += '=';
        AppendEncoded(out, value);
    }
    return out;
}

void FakeHttp::Start(const HttpRequest& request, std::shared_ptr<HttpCallState> state) {
    requests.push_back(request);
    Answer answer = respond ? respond(request) : Fail();
    // A body of exactly maxBodyBytes still passes. The status is kept when the outcome changes to
    // TooLarge.
    if (answer.outcome == HttpOutcome::Reply && answer.body.size() > request.maxBodyBytes) {
        answer.outcome = HttpOutcome::TooLarge;
        answer.body.clear();
        answer.errorText = "reply larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    }
    if (answer.delayFrames <= 0)
        Complete(*state, answer);
    else
        waiting_.push_back({std::move(state), std::move(answer)});
}

void FakeHttp::Tick() {
    for (size_t i = 0; i < waiting_.size();) {
        // A delay of 2 becomes 1 on the first tick and completes on the second. After an erase, i
        // already points at the next entry, so it must not advance.
        if (--waiting_[i].answer.delayFrames <= 0) {
            Complete(*waiting_[i].state, waiting_[i].answer);
            waiting_.erase(waiting_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void FakeHttp::Complete(HttpCallState& state, const Answer& answer) {
    state.outcome = answer.outcome;
    state.status = answer.status;
    state.body = answer.body;
    state.errorText = answer.errorText;
    state.done.store(true, std::memory_order_release);
}
