#pragma once
// An asynchronous HTTP(S) connection: libcurl runs the transfer on a worker thread and every
// delegate call arrives on the main thread, in order: response, data, then finish or
// failure. A large body can instead go to a sink on the transfer's own thread (setBodySink),
// so that it is not handed to the main thread piece by piece. Only http and https are spoken, redirects included. After
// `cancel` (or when the connection is destroyed) the delegate hears nothing more. URLs reach the log only through
// `loggableURL`.

#include "platform/foundation/URLAuthenticationChallenge.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/URLResponse.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace foundation {

class URLConnection;

// Takes a reply's body where it is received, on the transfer's thread.
class URLConnectionBodySink {
public:
    virtual ~URLConnectionBodySink() = default;
    // One piece at a time, in order. False stops the transfer, which then fails with `error`.
    virtual bool receiveBody(const void* data, size_t size, URLError* error) = 0;
};

class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    // The head of the final reply (after redirects); a 4xx or 5xx status is a reply too.
    virtual void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse&) { }
    virtual void connectionDidReceiveData(URLConnection&, const Data&) { }
    // How much of the body a sink has taken so far: at most every kBodyReportInterval seconds
    // while it grows, and once more before the finish or the failure.
    virtual void connectionDidWriteBodyData(URLConnection&, int64_t /*totalBytes*/) { }
    virtual void connectionDidFinishLoading(URLConnection&) { }
    virtual void connectionDidFailWithError(URLConnection&, const URLError&) { }
    // A 401 reply that names a scheme. Without an override the reply is delivered as it is.
    virtual void connectionDidReceiveAuthenticationChallenge(
        URLConnection&, const std::shared_ptr<URLAuthenticationChallenge>& challenge)
    {
        challenge->continueWithoutCredential();
    }
};

class URLConnection {
public:
    // Creates and starts a connection. The delegate is not owned and must outlive the
    // connection, or cancel it first. Main thread only, like every call below.
    static std::unique_ptr<URLConnection> connectionWithRequest(
        const URLRequest& request, URLConnectionDelegate* delegate);

    URLConnection(URLRequest request, URLConnectionDelegate* delegate, bool startImmediately = true);
    // Cancels a connection still running. Destroying it from its own delegate call is safe.
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    void start();
    void cancel();
    const URLRequest& originalRequest() const { return request_; }
    URLConnectionDelegate* delegate() const;

    // Before start: the delegate may choose a body sink in connectionDidReceiveResponse. The
    // transfer then holds a reply's first byte until that call has run.
    void setDelegateChoosesBodySink(bool chooses);
    // From connectionDidReceiveResponse of such a connection only: the body goes to `sink` on
    // the transfer's thread instead of to connectionDidReceiveData. The sink is not owned; once
    // cancel returns (or the connection is gone) it is not called again.
    void setBodySink(URLConnectionBodySink* sink);

    // Certificate authorities (a PEM file) trusted for https besides the system's (a private
    // server's own authority); empty leaves the system's alone.
    static void setCertificateAuthorityFile(const std::string& pemPath);
    static std::string certificateAuthorityFile();

    // How many bytes received but not yet handed to the delegate a transfer holds before it
    // stops reading from the server.
    static constexpr size_t kMaxPendingBytes = 8 * 1024 * 1024;
    // A 401 body held while the delegate decides on a challenge is at most this long.
    static constexpr size_t kMaxChallengeBodyBytes = 1024 * 1024;
    static constexpr long kMaxRedirects = 10;
    static constexpr double kBodyReportInterval = 0.1;

    struct State;

private:
    URLRequest request_;
    std::shared_ptr<State> state_;
    bool started_ = false;
};

} // namespace foundation
