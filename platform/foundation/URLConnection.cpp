/*
 * Runs HTTP and HTTPS requests with libcurl on a detached worker thread and reports the results to
 * a delegate on the main run loop. The connection and its worker share one State by shared_ptr, so
 * either side can end first: the connection clears its owner and delegate pointers there, and the
 * worker watches the cancelled flag. The worker repeats attempts with a fresh curl handle; curl's
 * callbacks collect the headers, then hold the body, write it to a sink or queue it. Results go to
 * the main thread as posted tasks, and answers come back through State's fields, its mutex and its
 * condition variable. The choice to use a sink has to be made before start, because the worker
 * reads it without a lock.
 */
#include "platform/foundation/URLConnection.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace foundation {

namespace {

std::mutex certificateMutex; // guards authorityFile
std::string authorityFile;

// Header lines reach the callbacks with their line ending, so " a\r\n" becomes "a". A string of
// blanks alone gives an empty one.
std::string trim(const std::string& s)
{
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Owns a curl URL handle for the length of a scope. A part that is absent or cannot be read comes
// back as an empty string, so callers need no error path.
struct CurlURL {
    CURLU* handle = curl_url();
    ~CurlURL() { curl_url_cleanup(handle); }
    std::string part(CURLUPart which, unsigned flags = 0) const
    {
        char* text = nullptr;
        if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || !text)
            return {};
        // curl allocates the text for the caller, so it is copied and then released with
        // curl_free.
        std::string result = text;
        curl_free(text);
        return result;
    }
};

URLError makeError(int code, const std::string& description)
{
    return URLError { URLErrorDomain, code, description };
}

int errorCodeFor(CURLcode rc)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLErrorCannotConnectToHost;
    // Covers both limits set in configure: the connect timeout and the low-speed check on a
    // stalled transfer.
    case CURLE_OPERATION_TIMEDOUT:
        return URLErrorTimedOut;
    // These mean that a connection was made and then broke or gave no usable reply, unlike the
    // failures to resolve or connect above.
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLErrorHTTPTooManyRedirects;
    case CURLE_PEER_FAILED_VERIFICATION:
        return URLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return URLErrorSecureConnectionFailed;
    default:
        return URLErrorUnknown;
    }
}

// The first token of a WWW-Authenticate value is the scheme; its realm is a parameter.
void parseChallenge(const std::string& header, std::string* scheme, std::string* realm)
{
    std::string value = trim(header);
    // Without a blank this is npos, and substr then takes the whole value as the scheme.
    auto space = value.find_first_of(" \t");
    *scheme = value.substr(0, space);
    // The first letter alone is raised: "basic" becomes "Basic", while "DIGEST" stays as it is.
    if (!scheme->empty())
        (*scheme)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*scheme)[0])));
    // The search runs on a lowercase copy and the realm is cut from the original, so the realm
    // keeps its case. The offsets must mean the same in both strings.
    std::string lower = asciiLowercase(value);
    auto at = lower.find("realm=");
    // The caller's realm is left as it was, which is empty for the fresh strings passed in here.
    if (at == std::string::npos)
        return;
    // Skips the six characters of "realm=". For Basic realm="Staff area" the match is at 6, the
    // opening quote at 12 and the closing one at 23, so 23 - 12 - 1 = 10 characters are taken.
    at += 6;
    if (at < value.size() && value[at] == '"') {
        // A missing closing quote takes the rest of the value.
        auto end = value.find('"', at + 1);
        *realm = value.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    } else {
        auto end = value.find_first_of(", \t", at);
        *realm = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
}

long curlAuthFor(const std::string& scheme)
{
    std::string s = asciiLowercase(scheme);
    if (s == "basic")
        return CURLAUTH_BASIC;
    if (s == "digest")
        return CURLAUTH_DIGEST;
    // For another scheme, or none, curl gets both methods and picks from those the server offers.
    return CURLAUTH_BASIC | CURLAUTH_DIGEST;
}

} // namespace

// Shared by the connection (main thread) and its transfer (worker).
struct URLConnection::State {
    // Main thread only.
    URLConnection* owner = nullptr;
    // Not owned. Cleared by cancel and just before the finish or failure call, so a task that runs
    // later finds nobody to tell.
    URLConnectionDelegate* delegate = nullptr;
    std::shared_ptr<Timer> bodyReports;
    // The count last told to the delegate; reportBody compares against it to stay silent when
    // nothing has grown.
    int64_t bodyReported = 0;

    // Set before the transfer starts, read-only after.
    bool delegateChoosesSink = false;

    // Goes from false to true once and is not reset. It is atomic because curl's callbacks read it
    // without taking the mutex.
    std::atomic<bool> cancelled { false };
    std::atomic<int64_t> bodyWritten { 0 };

    enum class Answer { None, Credential, WithoutCredential, Cancel };

    std::mutex mutex; // guards pending, spare, flushScheduled, answer, credential and responseHandled
    std::condition_variable condition;
    // Bytes received but not yet told. The worker appends in enqueue and the main thread takes the
    // whole buffer in flush.
    Data pending;
    // The buffer of the last batch, handed back emptied so the next batch does not grow a new
    // one piece by piece.
    Data spare;
    // True from the moment enqueue posts a flush until that flush takes the bytes, so many small
    // pieces share one task.
    bool flushScheduled = false;
    Answer answer = Answer::None;
    URLCredential credential;
    // Set once the main thread has dealt with the response; deliverBody waits for it when the
    // delegate may choose a sink.
    bool responseHandled = false;

    // Guards sink. The worker holds it through each write, so once the main thread has taken it
    // to clear the sink no write is under way or follows. Never held while waiting for the
    // main thread.
    std::mutex sinkMutex;
    URLConnectionBodySink* sink = nullptr;

    // Main thread only. The lock waits for a write in progress, so the sink may be destroyed once
    // this returns. Calling it again does no harm.
    void detachSink()
    {
        if (bodyReports)
            bodyReports->invalidate();
        bodyReports.reset();
        std::lock_guard lock(sinkMutex);
        sink = nullptr;
    }

    // Tells the delegate how much the sink has taken, when that changed.
    static void reportBody(const std::shared_ptr<State>& state)
    {
        // Read once, because the worker may add to the counter meanwhile; the number compared,
        // recorded and told must be the same.
        int64_t written = state->bodyWritten;
        if (written == state->bodyReported || state->cancelled || !state->owner || !state->delegate)
            return;
        state->bodyReported = written;
        state->delegate->connectionDidWriteBodyData(*state->owner, written);
    }

    // Before the end is told: what is still pending, then the sink's last count.
    static void settle(const std::shared_ptr<State>& state)
    {
        // Delegate code run here may cancel or even destroy the connection. The shared_ptr keeps
        // State alive through it, and the next step checks the flag and the pointers again.
        flush(state);
        reportBody(state);
        state->detachSink();
    }

    // Call after setting cancelled. The flag changes outside the mutex, so taking the mutex here
    // keeps the notification from falling between a worker's check of its condition and its sleep,
    // where it would be lost.
    void wakeWorker()
    {
        std::lock_guard lock(mutex);
        condition.notify_all();
    }

    // Runs `call` on the main thread unless the connection was cancelled by then.
    static void post(
        const std::shared_ptr<State>& state, std::function<void(URLConnection&, URLConnectionDelegate&)> call)
    {
        // The task owns a reference to State, and the checks run when the task does, since the
        // connection may have been cancelled or destroyed between posting and running.
        RunLoop::main().post([state, call = std::move(call)] {
            if (state->cancelled || !state->owner || !state->delegate)
                return;
            call(*state->owner, *state->delegate);
        });
    }

    // Main thread only. Takes the queued bytes in one swap and tells them as one batch. An empty
    // queue leads to no delegate call.
    static void flush(const std::shared_ptr<State>& state)
    {
        Data batch;
        {
            std::lock_guard lock(state->mutex);
            batch.swap(state->pending);
            state->flushScheduled = false;
            // Wakes a worker that waits in enqueue for room in the buffer.
            state->condition.notify_all();
        }
        // Called with the mutex released: the delegate may call cancel, whose wakeWorker locks the
        // same mutex, and the worker can go on queueing meanwhile.
        if (!batch.empty() && !state->cancelled && state->owner && state->delegate)
            state->delegate->connectionDidReceiveData(*state->owner, batch);
        // Clearing keeps the capacity. The larger of this buffer and the spare is kept for enqueue
        // to reuse.
        batch.clear();
        std::lock_guard lock(state->mutex);
        if (batch.capacity() > state->spare.capacity())
            state->spare.swap(batch);
    }
};

namespace {

// The transfers whose threads still run. At exit they are stopped and awaited for a moment: a
// thread still inside the TLS library while the process tears it down crashes the process.
class LiveTransfers {
public:
    static LiveTransfers& shared()
    {
        // Never destroyed: it serves the exit handler and threads that outlive main.
        static auto* live = new LiveTransfers;
        return *live;
    }

    // Must come before the thread starts, so that an exit at that moment still finds the transfer.
    // Entries are weak and do not prolong a State's life.
    void add(const std::shared_ptr<URLConnection::State>& state)
    {
        std::lock_guard lock(mutex_);
        states_.push_back(state);
    }

    // The pointer is used for comparison and not followed. Entries whose State has gone are
    // dropped along the way.
    void remove(const URLConnection::State* state)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(states_, [state](const std::weak_ptr<URLConnection::State>& entry) {
            auto live = entry.lock();
            return !live || live.get() == state;
        });
        ended_.notify_all();
    }

    // Each worker is told to stop and woken in case it waits for the main thread. The wait
    // releases the mutex so that remove can take entries out, and it gives up after the given
    // patience.
    void stopAll(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(mutex_);
        for (const auto& entry : states_) {
            if (auto state = entry.lock()) {
                state->cancelled = true;
                state->wakeWorker();
            }
        }
        ended_.wait_for(lock, patience, [this] { return states_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::weak_ptr<URLConnection::State>> states_;
};

// How long the exit waits for running transfers to stop.
constexpr std::chrono::milliseconds kExitPatience { 2000 };

// curl's global setup has to run before the first transfer; call_once makes concurrent first calls
// wait for it.
void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Registered after the TLS library's own exit handler, so it runs before that one.
        std::atexit([] { LiveTransfers::shared().stopAll(kExitPatience); });
    });
}

// Carries the delegate's answer from a challenge to the waiting worker. It holds State weakly, so
// a challenge kept after the connection has ended can still be answered, without effect.
class ChallengeSender : public URLAuthenticationChallengeSender {
public:
    explicit ChallengeSender(std::weak_ptr<URLConnection::State> state)
        : state_(std::move(state))
    {
    }
    void useCredential(const URLCredential& credential) override
    {
        answer(URLConnection::State::Answer::Credential, credential);
    }
    void continueWithoutCredential() override { answer(URLConnection::State::Answer::WithoutCredential, {}); }
    void cancelAuthenticationChallenge() override { answer(URLConnection::State::Answer::Cancel, {}); }

private:
    void answer(URLConnection::State::Answer answer, const URLCredential& credential)
    {
        auto state = state_.lock();
        if (!state)
            return;
        // The answer and its credential are stored under one lock, so the worker cannot see one
        // without the other.
        std::lock_guard lock(state->mutex);
        state->answer = answer;
        state->credential = credential;
        state->condition.notify_all();
    }
    std::weak_ptr<URLConnection::State> state_;
};

// One request with its retries after authentication challenges, run on a worker thread.
class Transfer {
public:
    Transfer(std::shared_ptr<URLConnection::State> state, URLRequest request, std::string caFile)
        : state_(std::move(state))
        , request_(std::move(request))
        , caFile_(std::move(caFile))
        , url_(request_.URL())
    {
    }

    // Each turn of the loop is one attempt with its own handle and Attempt. Only an answer with a
    // credential leads to another turn; the other outcomes return after a finish, a failure or a
    // silent stop on cancel.
    void run()
    {
        // Counts the credentials supplied so far: the first challenge carries 0, and one that
        // follows a refused credential carries 1.
        int failures = 0;
        for (;;) {
            Attempt attempt;
            CURL* easy = curl_easy_init();
            if (!easy) {
                fail(makeError(URLErrorUnknown, "The transfer could not be set up."));
                return;
            }
            curl_slist* headers = configure(easy, attempt);
            CURLcode rc = curl_easy_perform(easy);
            // The URL string belongs to the handle, so it is copied before the cleanup. The header
            // list is freed after it, because curl uses the list without copying it.
            attempt.effectiveURL = effectiveURL(easy);
            curl_easy_cleanup(easy);
            curl_slist_free_all(headers);
            // Comes before any look at rc: a cancel makes the callbacks abort the transfer, and
            // that abort must not be told as a failure.
            if (state_->cancelled)
                return;

            // An overflow is let through although rc is then an error, because onData stopped the
            // transfer on purpose and the delegate can still answer the challenge.
            if (attempt.challengeable() && !attempt.delivered && (rc == CURLE_OK || attempt.overflow)) {
                URLConnection::State::Answer answer = askForCredential(attempt, failures);
                if (answer == URLConnection::State::Answer::None)
                    return; // cancelled while waiting
                if (answer == URLConnection::State::Answer::Credential) {
                    // Only the URL that asked gets the credential.
                    url_ = attempt.effectiveURL;
                    authScheme_ = attempt.scheme();
                    ++failures;
                    continue;
                }
                if (answer == URLConnection::State::Answer::Cancel) {
                    fail(makeError(URLErrorUserCancelledAuthentication, "The user cancelled authentication."));
                    return;
                }
                // The delegate declined to answer, so the 401 becomes an ordinary reply: its head
                // first, then the body held back until now.
                deliverResponse(attempt);
                deliverBody(attempt, attempt.held.data(), attempt.held.size());
                // A refusing sink is the more exact cause, so it goes before the overflow. After
                // an overflow the delegate gets the part that was held and then a failure, as the
                // body is incomplete.
                if (attempt.sinkError)
                    fail(*attempt.sinkError);
                else if (attempt.overflow)
                    fail(makeError(URLErrorNetworkConnectionLost, "The authentication reply was too long."));
                else
                    finish();
                return;
            }
            // Checked before rc: a sink that refuses makes curl report a write error, which
            // errorCodeFor would turn into an unknown error.
            if (attempt.sinkError) {
                fail(*attempt.sinkError);
                return;
            }
            if (rc != CURLE_OK) {
                // curl's own text for this transfer is preferred; the buffer stays empty when curl
                // has nothing to add, and the general text for the code is used.
                std::string description = attempt.errorBuffer[0] ? attempt.errorBuffer : curl_easy_strerror(rc);
                fail(makeError(errorCodeFor(rc), description));
                return;
            }
            // onData delivers the response with the first piece of body, so a reply without one,
            // such as the answer to a HEAD, still has to be told here.
            if (!attempt.delivered)
                deliverResponse(attempt);
            finish();
            return;
        }
    }

private:
    // What is known about one attempt. curl holds its address as callback data, so it must stay in
    // place until the handle is cleaned up.
    struct Attempt {
        int status = 0;
        std::string reason;
        HTTPHeaderFields headers;
        bool delivered = false;
        // Set when the body of a challengeable 401 begins; the pieces then collect in held instead
        // of going to the delegate.
        bool holding = false;
        bool overflow = false;
        Data held;
        std::string effectiveURL;
        // Whether the delegate's sink choice for this reply is known; the failure of the sink.
        bool sinkChosen = false;
        std::optional<URLError> sinkError;
        // Handed to curl by address in configure, so it has to live as long as the handle.
        char errorBuffer[CURL_ERROR_SIZE] = {};
        // Lets onData ask for the effective URL while the transfer still runs.
        CURL* easy = nullptr;
        Transfer* transfer = nullptr;

        bool challengeable() const { return status == 401 && headers.find("WWW-Authenticate") != headers.end(); }
        std::string scheme() const
        {
            std::string scheme, realm;
            auto it = headers.find("WWW-Authenticate");
            if (it != headers.end())
                parseChallenge(it->second, &scheme, &realm);
            return scheme;
        }
        // A redirect that curl follows (or refuses to) never reaches the delegate.
        bool isRedirect() const { return status >= 300 && status < 400 && headers.find("Location") != headers.end(); }
    };

    static std::string effectiveURL(CURL* easy)
    {
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        return url ? url : "";
    }

    // Prepares the handle and returns the header list, which the caller frees after cleaning up
    // the handle. The attempt, this object and the request's body must outlive the handle, because
    // curl keeps pointers to them.
    curl_slist* configure(CURL* easy, Attempt& attempt)
    {
        attempt.easy = easy;
        attempt.transfer = this;
        // The request's URL on the first attempt, and the URL that asked for a credential on a
        // retry.
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request_.followsRedirects() ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, URLConnection::kMaxRedirects);
        // Keeps curl from using signals for its timeouts, which do not suit a process with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, attempt.errorBuffer);
        // A timeout of zero or less means the default. It bounds the connect phase and any stall,
        // not the whole transfer: a long download may go on while bytes keep arriving.
        double timeout
            = request_.timeoutInterval() > 0 ? request_.timeoutInterval() : URLRequest::kDefaultTimeoutInterval;
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds, rounded up: 2.5 gives 2500 ms for connecting and 3 s here. Cutting 0.4
        // down to 0 would switch the stall check off.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(timeout)));
        // The trust store is built by onTLSContext, not from curl's own bundle.
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onTLSContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);

        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &attempt);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &attempt);
        // curl calls the progress function only with this set to 0. It is how a cancel is noticed
        // while no data arrives.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

        const std::string& method = request_.HTTPMethod();
        const Data& body = request_.HTTPBody();
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            // Tells curl to expect no body; changing just the method name to HEAD would leave it
            // waiting for one.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // Replaces only the method word. The POST option below is what makes curl send the
            // body, so a PUT goes out as a POST under another name.
            if (method != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // With an explicit size the body may contain zero bytes. curl does not copy the body,
            // which stays in request_ for the whole attempt.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            // An empty body still needs a pointer that is not null, or curl would turn to its read
            // callback for the data.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        }

        if (hasCredential_) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, credential_.user.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, credential_.password.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, curlAuthFor(authScheme_));
            // A redirect to another host does not take the credential along.
            curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        }

        curl_slist* list = nullptr;
        // curl reads "Name;" as a header with an empty value, whereas "Name:" would remove the
        // header. The list copies each string, so the temporaries may go.
        for (const auto& [name, value] : request_.allHTTPHeaderFields())
            list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
        // No 100-continue pause before a body.
        list = curl_slist_append(list, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        return list;
    }

    // Called by curl for one header line at a time, including those of interim replies and
    // redirects, so the attempt ends up with the headers of the last reply.
    static size_t onHeader(char* data, size_t size, size_t count, void* userData)
    {
        auto& attempt = *static_cast<Attempt*>(userData);
        size_t n = size * count;
        // Returning a count other than n makes curl abort the transfer.
        if (attempt.transfer->state_->cancelled)
            return 0;
        std::string line = trim(std::string(data, n));
        if (line.rfind("HTTP/", 0) == 0) {
            // A new reply begins (an interim one, a redirect or the final one).
            attempt.headers.clear();
            attempt.held.clear();
            attempt.holding = false;
            attempt.reason.clear();
            // For "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, giving status 404 and
            // reason "Not Found". An HTTP/2 status line has no reason, which then stays empty.
            auto space = line.find(' ');
            attempt.status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
            if (space != std::string::npos) {
                auto reasonStart = line.find(' ', space + 1);
                if (reasonStart != std::string::npos)
                    attempt.reason = trim(line.substr(reasonStart + 1));
            }
            return n;
        }
        auto colon = line.find(':');
        // The blank line that ends the headers, and a line without a name, are passed over but
        // counted as taken.
        if (colon == std::string::npos || colon == 0)
            return n;
        std::string name = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        // A repeated header is joined in the order received: "a" and then "b" become "a, b".
        auto it = attempt.headers.find(name);
        if (it == attempt.headers.end())
            attempt.headers[name] = value;
        else
            it->second += ", " + value;
        return n;
    }

    // Called for each piece of body. The first piece of a reply decides whether the body is held
    // for a challenge or the response is delivered; later pieces follow that choice.
    static size_t onData(char* data, size_t size, size_t count, void* userData)
    {
        auto& attempt = *static_cast<Attempt*>(userData);
        Transfer& self = *attempt.transfer;
        size_t n = size * count;
        if (self.state_->cancelled)
            return 0;
        // The body of a redirect is dropped; returning n tells curl that it was consumed.
        if (attempt.isRedirect())
            return n;
        if (!attempt.delivered && !attempt.holding) {
            if (attempt.challengeable())
                attempt.holding = true;
            else {
                // run fills this in only after the transfer, which is too late for a response
                // delivered now.
                attempt.effectiveURL = effectiveURL(attempt.easy);
                self.deliverResponse(attempt);
            }
        }
        if (attempt.holding) {
            // Checked before the piece is added, so held stays within the limit. With 1,000,000
            // bytes held, a piece of 60,000 would make 1,060,000, above 1,048,576, and the
            // transfer stops without it.
            if (attempt.held.size() + n > URLConnection::kMaxChallengeBodyBytes) {
                attempt.overflow = true;
                return 0;
            }
            attempt.held.insert(attempt.held.end(), data, data + n);
            return n;
        }
        return self.deliverBody(attempt, data, n) ? n : 0;
    }

    // The system's trust store, where OpenSSL finds it (SSL_CERT_FILE and SSL_CERT_DIR name
    // another), with the configured authorities added to it: a private server's authority
    // must not cost the trust in every other server.
    static CURLcode onTLSContext(CURL*, void* context, void* userData)
    {
        auto* self = static_cast<Transfer*>(userData);
        auto* tls = static_cast<SSL_CTX*>(context);
        // A failure here is logged and the handshake goes on with whatever authorities are loaded.
        if (SSL_CTX_set_default_verify_paths(tls) != 1)
            NSLog("URLConnection: the system's certificate authorities could not be read");
        // A configured file that cannot be read fails the transfer, and errorCodeFor maps the code
        // returned to a failed secure connection.
        if (!self->caFile_.empty() && X509_STORE_load_file(SSL_CTX_get_cert_store(tls), self->caFile_.c_str()) != 1) {
            NSLog("URLConnection: cannot read the certificate authorities of %s", self->caFile_.c_str());
            ERR_clear_error();
            return CURLE_SSL_CACERT_BADFILE;
        }
        // OpenSSL keeps its errors in a queue per thread. Leftovers from loading certificates
        // could be mistaken for the failure of a later TLS call.
        ERR_clear_error();
        return CURLE_OK;
    }

    // A value other than zero aborts the transfer; run then sees the flag and leaves without
    // telling the delegate.
    static int onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(userData)->state_->cancelled ? 1 : 0;
    }

    void deliverResponse(Attempt& attempt)
    {
        attempt.delivered = true;
        HTTPURLResponse response(attempt.effectiveURL, attempt.status, attempt.reason, attempt.headers);
        {
            std::lock_guard lock(state_->mutex);
            // Reset before the task is posted; otherwise the task's true could be overwritten and
            // a worker waiting for the sink choice would not be released.
            state_->responseHandled = false;
        }
        auto state = state_;
        RunLoop::main().post([state, response] {
            if (!state->cancelled && state->owner && state->delegate)
                state->delegate->connectionDidReceiveResponse(*state->owner, response);
            // Reached even if the delegate was not called, since the worker may be waiting for it.
            // The lock is taken after the delegate call, in which the delegate may cancel.
            std::lock_guard lock(state->mutex);
            state->responseHandled = true;
            state->condition.notify_all();
        });
    }

    // Hands a piece of the body on: to the sink the delegate chose, written here, or queued for
    // the main thread. False when the transfer must stop.
    bool deliverBody(Attempt& attempt, const void* data, size_t n)
    {
        if (n == 0)
            return !state_->cancelled;
        // Waits once in an attempt, at its first bytes. The delegate sets its sink inside the
        // response call, so after that call the choice is settled.
        if (state_->delegateChoosesSink && !attempt.sinkChosen) {
            std::unique_lock lock(state_->mutex);
            state_->condition.wait(lock, [&] { return state_->responseHandled || state_->cancelled; });
            attempt.sinkChosen = true;
        }
        {
            // cancel sets the flag before it takes this mutex. A worker that gets the mutex later
            // sees the flag here, and one that got it earlier makes cancel wait for its write.
            std::lock_guard lock(state_->sinkMutex);
            if (state_->cancelled)
                return false;
            if (state_->sink) {
                URLError error;
                if (!state_->sink->receiveBody(data, n, &error)) {
                    attempt.sinkError = error;
                    return false;
                }
                state_->bodyWritten += static_cast<int64_t>(n);
                return true;
            }
        }
        // Reached with sinkMutex released: enqueue may wait for the main thread, which may itself
        // be waiting for that mutex in cancel.
        enqueue(data, n);
        return !state_->cancelled;
    }

    void enqueue(const void* data, size_t n)
    {
        auto bytes = static_cast<const uint8_t*>(data);
        std::unique_lock lock(state_->mutex);
        // The main thread drains the buffer; a slow one slows the transfer instead of
        // letting the buffer grow.
        state_->condition.wait(
            lock, [&] { return state_->pending.size() < URLConnection::kMaxPendingBytes || state_->cancelled; });
        if (state_->cancelled)
            return;
        // Only an empty buffer may be exchanged, or queued bytes would be lost from their place.
        // The spare brings the capacity that flush put aside.
        if (state_->pending.empty() && state_->spare.capacity() > state_->pending.capacity())
            state_->pending.swap(state_->spare);
        // The wait looks at the size before this piece, so the buffer can pass the limit by less
        // than one piece, and a piece of any size gets through.
        state_->pending.insert(state_->pending.end(), bytes, bytes + n);
        // Bytes added while a flush is already queued go out with it.
        if (!state_->flushScheduled) {
            state_->flushScheduled = true;
            RunLoop::main().post([state = state_] { URLConnection::State::flush(state); });
        }
    }

    // Puts a challenge to the delegate and blocks the worker, without a time limit, until an
    // answer or a cancel. None means cancelled. A credential is stored in the transfer for the
    // next configure.
    URLConnection::State::Answer askForCredential(const Attempt& attempt, int failures)
    {
        CurlURL parsed;
        curl_url_set(parsed.handle, CURLUPART_URL, attempt.effectiveURL.c_str(), 0);
        URLProtectionSpace space;
        space.protocol = asciiLowercase(parsed.part(CURLUPART_SCHEME));
        space.host = parsed.part(CURLUPART_HOST);
        // The default port is filled in when the URL names none, so an https URL without a port
        // gives 443. A URL that cannot be parsed gives 0.
        space.port = std::atoi(parsed.part(CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
        // at needs the header to be present, which run has checked through challengeable.
        parseChallenge(attempt.headers.at("WWW-Authenticate"), &space.authenticationMethod, &space.realm);
        HTTPURLResponse response(attempt.effectiveURL, attempt.status, attempt.reason, attempt.headers);
        {
            std::lock_guard lock(state_->mutex);
            // Clears the answer to the previous challenge before the new one is posted; otherwise
            // the wait below would end at once with the old answer.
            state_->answer = URLConnection::State::Answer::None;
        }
        std::weak_ptr<URLConnection::State> weak = state_;
        URLConnection::State::post(
            state_, [space, failures, response, weak](URLConnection& connection, URLConnectionDelegate& delegate) {
                auto challenge = std::make_shared<URLAuthenticationChallenge>(
                    space, failures, response, std::make_shared<ChallengeSender>(weak));
                delegate.connectionDidReceiveAuthenticationChallenge(connection, challenge);
            });
        std::unique_lock lock(state_->mutex);
        state_->condition.wait(
            lock, [&] { return state_->answer != URLConnection::State::Answer::None || state_->cancelled; });
        // A cancel outweighs an answer that arrived with it, so no further request is sent.
        if (state_->cancelled)
            return URLConnection::State::Answer::None;
        if (state_->answer == URLConnection::State::Answer::Credential) {
            credential_ = state_->credential;
            hasCredential_ = true;
        }
        return state_->answer;
    }

    void finish()
    {
        auto state = state_;
        RunLoop::main().post([state] {
            URLConnection::State::settle(state);
            if (state->cancelled || !state->owner || !state->delegate)
                return;
            URLConnectionDelegate* delegate = state->delegate;
            // Cleared first so that no second end is told. The delegate may destroy the connection
            // inside the call, so the call comes last and uses a local pointer.
            state->delegate = nullptr;
            delegate->connectionDidFinishLoading(*state->owner);
        });
    }

    // Logs the failure with only the loggable form of the URL. Bytes already received are told
    // before the error, because settle runs first.
    void fail(const URLError& error)
    {
        NSLog("URLConnection: loading from %s failed: %s (%d)", loggableOrigin(request_.URL()).c_str(),
            error.description.c_str(), error.code);
        auto state = state_;
        RunLoop::main().post([state, error] {
            URLConnection::State::settle(state);
            if (state->cancelled || !state->owner || !state->delegate)
                return;
            URLConnectionDelegate* delegate = state->delegate;
            state->delegate = nullptr;
            delegate->connectionDidFailWithError(*state->owner, error);
        });
    }

    std::shared_ptr<URLConnection::State> state_;
    URLRequest request_;
    std::string caFile_;
    // Changes from the request's URL to the one that asked once a credential is given; request_
    // keeps the original.
    std::string url_;
    std::string authScheme_;
    URLCredential credential_;
    bool hasCredential_ = false;
};

} // namespace

std::unique_ptr<URLConnection> URLConnection::connectionWithRequest(
    const URLRequest& request, URLConnectionDelegate* delegate)
{
    return std::make_unique<URLConnection>(request, delegate, true);
}

// The owner and delegate are in place before start, because the tasks it leads to read them.
URLConnection::URLConnection(URLRequest request, URLConnectionDelegate* delegate, bool startImmediately)
    : request_(std::move(request))
    , state_(std::make_shared<State>())
{
    state_->owner = this;
    state_->delegate = delegate;
    if (startImmediately)
        start();
}

// State can outlive this object while the worker or a queued task still holds it, so the back
// pointer is cleared.
URLConnection::~URLConnection()
{
    cancel();
    state_->owner = nullptr;
}

URLConnectionDelegate* URLConnection::delegate() const
{
    return state_->delegate;
}

// The flag comes first, so that the worker finds it set both after the sink is detached and when
// it is woken. It does not wait for the thread to end, and repeated calls change nothing further.
void URLConnection::cancel()
{
    state_->cancelled = true;
    state_->delegate = nullptr;
    state_->detachSink();
    state_->wakeWorker();
}

// Ignored after start, as the running worker reads the value without a lock.
void URLConnection::setDelegateChoosesBodySink(bool chooses)
{
    if (!started_)
        state_->delegateChoosesSink = chooses;
}

void URLConnection::setBodySink(URLConnectionBodySink* sink)
{
    // Without the transfer waiting for the choice, bytes queued before it would arrive late.
    if (state_->cancelled || !state_->delegateChoosesSink)
        return;
    {
        std::lock_guard lock(state_->sinkMutex);
        state_->sink = sink;
    }
    // One timer serves the connection even if the sink is replaced, and a null sink starts none.
    if (!sink || state_->bodyReports)
        return;
    // The timer holds State weakly and so does not keep it alive. Each tick takes a strong
    // reference, so State survives a delegate that destroys the connection during the report.
    std::weak_ptr<State> weak = state_;
    state_->bodyReports = Timer::scheduledTimer(kBodyReportInterval, true, [weak](Timer&) {
        if (auto state = weak.lock())
            State::reportBody(state);
    });
}

// Takes effect for connections started afterwards, because start copies the path for its transfer.
void URLConnection::setCertificateAuthorityFile(const std::string& pemPath)
{
    std::lock_guard lock(certificateMutex);
    authorityFile = pemPath;
}

std::string URLConnection::certificateAuthorityFile()
{
    std::lock_guard lock(certificateMutex);
    return authorityFile;
}

void URLConnection::start()
{
    // A connection runs once: a second start, or one after cancel, does nothing.
    if (started_ || state_->cancelled)
        return;
    started_ = true;
    initializeCurlOnce();

    // Only http and https: a URL without a scheme would otherwise be guessed at.
    CurlURL parsed;
    std::string scheme;
    if (curl_url_set(parsed.handle, CURLUPART_URL, request_.URL().c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        scheme = asciiLowercase(parsed.part(CURLUPART_SCHEME));
    if (scheme != "http" && scheme != "https") {
        URLError error = scheme.empty() ? makeError(URLErrorBadURL, "The URL is not valid.")
                                        : makeError(URLErrorUnsupportedURL, "Only http and https URLs are loaded.");
        NSLog("URLConnection: refused a URL of %s: %s", loggableOrigin(request_.URL()).c_str(),
            error.description.c_str());
        auto state = state_;
        // The refusal is posted like other results, and the delegate is cleared before its call as
        // in fail. No transfer has run, so there is nothing to settle.
        RunLoop::main().post([state, error] {
            if (state->cancelled || !state->owner || !state->delegate)
                return;
            URLConnectionDelegate* delegate = state->delegate;
            state->delegate = nullptr;
            delegate->connectionDidFailWithError(*state->owner, error);
        });
        return;
    }

    std::string caFile;
    {
        std::lock_guard lock(certificateMutex);
        caFile = authorityFile;
    }
    auto transfer = std::make_shared<Transfer>(state_, request_, caFile);
    LiveTransfers::shared().add(state_);
    // The raw pointer stays valid because the captured transfer owns a reference to State. remove
    // comes after run, so the exit handler waits until the transfer's work is over.
    std::thread([transfer, state = state_.get()] {
        transfer->run();
        LiveTransfers::shared().remove(state);
    }).detach();
}

} // namespace foundation
