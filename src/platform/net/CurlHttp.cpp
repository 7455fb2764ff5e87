#include "platform/net/CurlHttp.h"

#include <list>
#include <mutex>
#include <thread>

#include "platform/Http.h"
#include "platform/RegularFile.h"
#include "platform/net/CurlLibrary.h"

namespace {

// A CA bundle: the system's whole one is about 200 KiB.
constexpr size_t kLargestCaFile = 4 << 20;

struct Transfer {
    HttpCallState* state;
    const std::atomic<bool>* shuttingDown;
    size_t limit;
    bool tooLarge = false;
};

bool Abandoned(const Transfer& t) {
    return t.state->cancelled.load() || t.shuttingDown->load();
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Bounded as it arrives: a reply one byte over the limit ends the transfer (curl reports a write
    // error, which we turn into TooLarge).
    if (t->state->body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    t->state->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Non-zero aborts the transfer (CURLE_ABORTED_BY_CALLBACK).
    return Abandoned(*t) ? 1 : 0;
}

// Runs the transfer, looking at the cancel and shut-down flags at least every kPollMs: a request that
// hangs (a server that never answers, or answers a byte a second) holds up neither a dropped call nor the
// game's exit. curl_easy_perform would look only as often as its progress callback comes, about once a
// second while nothing arrives.
constexpr int kPollMs = 25;

CURLcode PerformUntilCancelled(const CurlLibrary& lib, CURL* curl, const Transfer& transfer) {
    CURLM* multi = lib.multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    lib.multi_add_handle(multi, curl);
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running) {
        if (lib.multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (!running) break;
        // Abandoned: the result stays "aborted", as from the progress callback.
        if (Abandoned(transfer)) break;
        lib.multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = lib.multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
    lib.multi_remove_handle(multi, curl);
    lib.multi_cleanup(multi);
    return result;
}

void Perform(const HttpRequest& request, HttpCallState& state, const std::atomic<bool>& shuttingDown) {
    Transfer transfer{&state, &shuttingDown, request.maxBodyBytes};
    // The first request loads libcurl, here on its worker.
    const CurlLibrary& lib = Curl();
    if (!lib.ok()) {
        state.outcome = HttpOutcome::ConnectionError;
        state.errorText = lib.error;
        return;
    }
    CURL* curl = lib.easy_init();
    if (!curl) {
        state.outcome = HttpOutcome::ConnectionError;
        state.errorText = "cannot create an HTTP handle";
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string form = Http::EncodeForm(request.form);
    const long timeoutMs = long(request.timeoutSeconds * 1000.0 + 0.5);

    lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Only https, for the request and for anything curl might be pointed at afterwards.
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // Read here and handed over as bytes: curl would open the named file itself, without a bound and
        // without a look at its type (a FIFO there would hold this worker, and the game's quit, forever).
        const RegularFileRead ca = ReadRegularFile(request.caFile, kLargestCaFile);
        if (!ca.ok()) {
            lib.easy_cleanup(curl);
            state.outcome = HttpOutcome::ConnectionError;
            state.errorText = "the CA file " + request.caFile + " is not used (" + ca.Reason() + ")";
            return;
        }
        curl_blob blob{const_cast<char*>(ca.text.data()), ca.text.size(), CURL_BLOB_COPY};
        lib.easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    lib.easy_setopt(curl, CURLOPT_POST, 1L);
    lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form.size()));
    lib.easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, form.c_str());
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // A length header over the limit is refused before the body comes; the write callback bounds the rest.
    lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Worker threads: no signals for the resolver's time-outs.
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib.easy_setopt(curl, CURLOPT_USERAGENT, "Talomir");

    // The resolver runs on a thread of its own: when the request is dropped, curl does not wait for it.
    lib.easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);

    const CURLcode code = PerformUntilCancelled(lib, curl, transfer);
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib.easy_cleanup(curl);

    state.status = status;
    if (code == CURLE_OK) {
        state.outcome = HttpOutcome::Reply;
        return;
    }
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        state.outcome = HttpOutcome::TooLarge;
        state.body.clear();
        state.body.shrink_to_fit();
        state.errorText = "reply larger than " + std::to_string(request.maxBodyBytes) + " bytes";
        return;
    }
    state.outcome = HttpOutcome::ConnectionError;
    state.body.clear();
    state.errorText = std::string(lib.easy_strerror(code)) + " (" + std::to_string(int(code)) + ")";
    if (errorBuffer[0]) state.errorText += ": " + std::string(errorBuffer);
}

class CurlBackend : public HttpBackend {
  public:
    // libcurl is loaded and initialised by the first request (CurlLibrary.h), and stays for the process.
    CurlBackend() = default;
    ~CurlBackend() override {
        shuttingDown_ = true;
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& w : workers) w.thread.join();
    }

    void Start(const HttpRequest& request, std::shared_ptr<HttpCallState> state) override {
        std::lock_guard lock(mutex_);
        ReapFinished();
        auto& worker = workers_.emplace_back();
        auto* finished = &worker.finished;
        worker.thread = std::thread([this, request, state = std::move(state), finished] {
            Perform(request, *state, shuttingDown_);
            state->done.store(true, std::memory_order_release);
            finished->store(true, std::memory_order_release);
        });
    }

  private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    void ReapFinished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->finished.load(std::memory_order_acquire)) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<Worker> workers_;
    std::atomic<bool> shuttingDown_{false};
};

}  // namespace

void CurlHttp::Install() {
    Http::SetBackend(std::make_shared<CurlBackend>());
}

void CurlHttp::Shutdown() {
    Http::SetBackend(nullptr);
}

bool CurlHttp::LibraryLoaded() {
    return CurlLoaded();
}
