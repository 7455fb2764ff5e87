// The HTTP client: a POST of a URL-encoded form over HTTPS, performed in the background while a frame task
// waits for it across frames (the game keeps drawing).
//
// The real backend (platform/net/CurlHttp.cpp, libcurl) installs itself with Http::SetBackend; until then,
// and in the command-line tool, every request fails at once with a connection error ("no HTTP client").
// Tests of game logic install a FakeHttp (below) that answers from a script.
//
// What every backend guarantees:
// - only https addresses are requested; the peer's certificate and host name are always verified, against
//   `caFile` when set, else the system's store;
// - redirects are not followed: a 3xx is a reply like any other;
// - the body is bounded while it arrives (a length header is not trusted): past `maxBodyBytes` the request
//   ends as TooLarge, which is a reply from a server (it did answer), not a connection error;
// - the request ends after `timeoutSeconds` at the latest.
//
// Threads: Post, the HttpCall accessors and destruction are main-thread calls; the real backend runs the
// request as a job of the job runner's blocking lane (platform/JobRunner.h) and publishes the outcome once,
// when the call is done.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
    // The full address, "https://host[:port]/path".
    std::string url;
    // The form fields in order; names and values are UTF-8, encoded by the client.
    std::vector<std::pair<std::string, std::string>> form;
    double timeoutSeconds = 10.0;
    // A PEM bundle of trusted certificate authorities; empty: the system's store.
    std::string caFile;
    size_t maxBodyBytes = size_t(1) << 20;
};

enum class HttpOutcome {
    Pending,
    // A server answered (any status); `status` and `body` hold its reply.
    Reply,
    // A server answered with more than maxBodyBytes; the body is dropped.
    TooLarge,
    // No reply: no network, host not found, refused, time-out, failed or untrusted secure connection.
    ConnectionError,
};

// The state of one request, shared by the caller's HttpCall and the backend's worker.
struct HttpCallState {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    // Written by the worker before `done` is set, read by the main thread after.
    HttpOutcome outcome = HttpOutcome::Pending;
    long status = 0;
    std::string body;
    std::string errorText;
};

// The caller's handle of one request. Dropping it cancels the request (the worker ends it soon after).
class HttpCall {
  public:
    explicit HttpCall(std::shared_ptr<HttpCallState> state) : state_(std::move(state)) {}
    ~HttpCall() { state_->cancelled = true; }
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;

    bool IsDone() const { return state_->done.load(std::memory_order_acquire); }
    // Valid once IsDone().
    HttpOutcome outcome() const { return IsDone() ? state_->outcome : HttpOutcome::Pending; }
    long status() const { return state_->status; }
    const std::string& body() const { return state_->body; }
    // The platform's text of a connection error (or of a too large reply).
    const std::string& errorText() const { return state_->errorText; }

  private:
    std::shared_ptr<HttpCallState> state_;
};

class HttpBackend {
  public:
    virtual ~HttpBackend() = default;
    // Starts the request and returns at once; the state is completed later (or at once) by the backend.
    virtual void Start(const HttpRequest& request, std::shared_ptr<HttpCallState> state) = 0;
};

struct Http {
    static std::shared_ptr<HttpCall> Post(const HttpRequest& request);
    // Empty pointer: back to the backend that fails every request.
    static void SetBackend(std::shared_ptr<HttpBackend> backend);
    static std::shared_ptr<HttpBackend> backend();

    // "a=1&b=x%20y": names and values percent-encoded (unreserved characters kept as they are).
    static std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& form);
};

// A scripted backend for tests: each request is recorded and answered by `respond`, at once or after
// `delayFrames` calls of Tick(); without a script it answers with a connection error.
class FakeHttp : public HttpBackend {
  public:
    struct Answer {
        HttpOutcome outcome = HttpOutcome::Reply;
        long status = 200;
        std::string body;
        std::string errorText;
        int delayFrames = 0;
    };
    std::function<Answer(const HttpRequest&)> respond;
    std::vector<HttpRequest> requests;

    void Start(const HttpRequest& request, std::shared_ptr<HttpCallState> state) override;
    // Completes the answers whose delay is over; a test calls it once a frame (or installs it in a slot).
    void Tick();

    static Answer ReplyWith(std::string body, long status = 200) {
        Answer a;
        a.body = std::move(body);
        a.status = status;
        return a;
    }
    static Answer Fail(std::string text = "Couldn't connect to server") {
        Answer a;
        a.outcome = HttpOutcome::ConnectionError;
        a.errorText = std::move(text);
        return a;
    }

  private:
    struct Waiting {
        std::shared_ptr<HttpCallState> state;
        Answer answer;
    };
    static void Complete(HttpCallState& state, const Answer& answer);
    std::vector<Waiting> waiting_;
};
