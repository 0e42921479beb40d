#pragma once
// One request of a cloud client whose whole reply is read into memory: a listing, a feed, a
// SOAP answer, a token. Replies are bounded: a body longer than the request's cap ends the
// transfer as a failure instead of growing. Built on the platform's URL connection, so https
// is checked against the trusted authorities and the completion arrives on the main thread.
// Main thread only, except `performFromWorker`.

#include "platform/foundation/URLConnection.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct CloudReply {
    // 0 when no reply arrived.
    int status = 0;
    foundation::HTTPHeaderFields headers;
    std::string body;
    // The transfer failed, or the reply was longer than allowed.
    std::optional<foundation::URLError> error;

    bool succeeded() const { return !error && status >= 200 && status < 300; }
    std::string header(const std::string& name) const;
};

class CloudRequest : public foundation::URLConnectionDelegate {
public:
    using Completion = std::function<void(CloudReply)>;

    // Starts `request`; `completion` runs once on the main thread, unless the returned object
    // is destroyed or cancelled first (then nothing runs).
    [[nodiscard]] static std::unique_ptr<CloudRequest> start(
        const foundation::URLRequest& request, std::size_t maxReplyBytes, Completion completion);
    // For a worker thread: runs the request through the main loop and waits for its reply.
    static CloudReply performFromWorker(const foundation::URLRequest& request, std::size_t maxReplyBytes);

    ~CloudRequest() override;
    void cancel();

    void connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse&) override;
    void connectionDidReceiveData(foundation::URLConnection&, const foundation::Data&) override;
    void connectionDidFinishLoading(foundation::URLConnection&) override;
    void connectionDidFailWithError(foundation::URLConnection&, const foundation::URLError&) override;

    // The code of a reply longer than its cap.
    static constexpr int kReplyTooLarge = -1103; // the platform's "data length exceeds maximum"

    CloudRequest(std::size_t maxReplyBytes, Completion completion);

private:
    void finish();

    std::size_t maxReplyBytes_;
    Completion completion_;
    CloudReply reply_;
    std::unique_ptr<foundation::URLConnection> connection_;
};
