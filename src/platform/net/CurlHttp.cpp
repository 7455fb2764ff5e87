#include "platform/net/CurlHttp.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <mutex>

#include "platform/Http.h"
#include "platform/JobRunner.h"
#include "platform/RegularFile.h"
#include "platform/net/CurlLibrary.h"

namespace {

// A CA bundle: the system's whole one is about 200 KiB.
constexpr size_t kLargestCaFile = 4 << 20;

using Clock = std::chrono::steady_clock;

struct Transfer {
    HttpCallState* state;
    StopToken stop;  // the job's: the backend or the runner shuts down
    size_t limit;
    bool tooLarge = false;
};

bool Abandoned(const Transfer& t) {
    return t.state->cancelled.load() || t.stop.StopRequested();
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

// Runs the transfer, looking at the cancel and stop flags at least every kPollMs: a request that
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

void Perform(const HttpRequest& request, Clock::time_point deadline, HttpCallState& state, StopToken stop) {
    // The first request loads libcurl, here on its job.
    const CurlLibrary& lib = Curl();
    if (!lib.ok()) {
        state.outcome = HttpOutcome::ConnectionError;
        state.errorText = lib.error;
        return;
    }
    // The time-out counts from the Post: a request that waited for a free worker has only what is left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        state.outcome = HttpOutcome::ConnectionError;
        state.errorText = std::string(lib.easy_strerror(CURLE_OPERATION_TIMEDOUT)) + " (" +
                          std::to_string(int(CURLE_OPERATION_TIMEDOUT)) + "): no worker was free in time";
        return;
    }
    Transfer transfer{&state, stop, request.maxBodyBytes};
    CURL* curl = lib.easy_init();
    if (!curl) {
        state.outcome = HttpOutcome::ConnectionError;
        state.errorText = "cannot create an HTTP handle";
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string form = Http::EncodeForm(request.form);
    const long timeoutMs = long(left.count());

    lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Only https, for the request and for anything curl might be pointed at afterwards.
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // Read here and handed over as bytes: curl would open the named file itself, without a bound and
        // without a look at its type (a FIFO there would hold this job, and the game's quit, forever).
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
    // Runner's workers: no signals for the resolver's time-outs.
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

// Completes the call as a connection error unless the request has done so: a job cancelled before it ran
// (the backend or the runner shut down first) still ends its call. Held by the job's callable, so it acts
// when that goes, run or not.
struct CompleteIfUnanswered {
    std::shared_ptr<HttpCallState> state;
    explicit CompleteIfUnanswered(std::shared_ptr<HttpCallState> s) : state(std::move(s)) {}
    CompleteIfUnanswered(CompleteIfUnanswered&&) noexcept = default;
    CompleteIfUnanswered(const CompleteIfUnanswered&) = delete;
    ~CompleteIfUnanswered() {
        if (!state || state->done.load(std::memory_order_acquire)) return;
        state->outcome = HttpOutcome::ConnectionError;
        state->errorText = "the request was not made: the HTTP client was shut down";
        state->done.store(true, std::memory_order_release);
    }
};

class CurlBackend : public HttpBackend {
  public:
    // libcurl is loaded and initialised by the first request (CurlLibrary.h), and stays for the process.
    CurlBackend() = default;
    ~CurlBackend() override {
        std::list<Job<void>> requests;
        {
            std::lock_guard lock(mutex_);
            requests.swap(requests_);
        }
        // Every transfer is told to stop first, then each is waited for.
        for (auto& r : requests) r.Cancel();
        requests.clear();
    }

    void Start(const HttpRequest& request, std::shared_ptr<HttpCallState> state) override {
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(std::max(0.0, request.timeoutSeconds)));
        std::lock_guard lock(mutex_);
        ReapFinished();
        // On the runner's blocking lane: a request can wait for seconds, and must never hold up the
        // processing of an original.
        requests_.push_back(JobRunner::Shared().Submit(
            [request, deadline, call = CompleteIfUnanswered(std::move(state))](const StopToken& stop) {
                Perform(request, deadline, *call.state, stop);
                // The worker stays for other jobs: what OpenSSL keeps for this thread (its error queue,
                // its random generator) is freed now, as a request's own thread would free it at its end.
                OPENSSL_thread_stop();
                call.state->done.store(true, std::memory_order_release);
            },
            JobLane::Blocking));
    }

  private:
    void ReapFinished() {
        for (auto it = requests_.begin(); it != requests_.end();) {
            if (it->Ready())
                it = requests_.erase(it);
            else
                ++it;
        }
    }

    std::mutex mutex_;
    std::list<Job<void>> requests_;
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
