#pragma once
// A file that a cloud client downloads: the reply streams to disk through a ReceivedFile and,
// once whole, becomes the destination by the resume rule (a reply from the first byte
// replaces it, a 206 that continues it exactly is appended). Any other status, a 206 from
// another offset or a file that cannot be written is a failure that leaves the destination as
// it was. The body is written on the transfer's thread; the events come on the main thread, and
// after `stop` or destruction nothing more is reported.

#include "network/cloud/ReceivedFile.h"
#include "platform/foundation/URLConnection.h"

#include <functional>
#include <memory>
#include <string>

class CloudFileDownload : public foundation::URLConnectionDelegate {
public:
    struct Events {
        // The reply's head, with the length it announced (-1: none).
        std::function<void(int64_t expectedLength)> response;
        // How much of the reply is written so far: a few times a second while it grows, and
        // once more before the finish.
        std::function<void(int64_t bytesReceived)> progress;
        // The destination holds the file; the reply's Content-Type.
        std::function<void(const std::string& contentType)> finished;
        std::function<void(const foundation::URLError&)> failed;
    };

    // `offset` is the size of the destination that the request (its Range header is the
    // caller's) asks the rest of; 0 for the whole file.
    [[nodiscard]] static std::unique_ptr<CloudFileDownload> start(
        const foundation::URLRequest& request, std::string destination, int64_t offset, Events events);
    ~CloudFileDownload() override;

    // Stops the transfer. With `keepPartial` the part received goes to the destination by the
    // same rule as a whole reply, so a later request can ask for the rest.
    void stop(bool keepPartial);

    void connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse&) override;
    void connectionDidWriteBodyData(foundation::URLConnection&, int64_t totalBytes) override;
    void connectionDidFinishLoading(foundation::URLConnection&) override;
    void connectionDidFailWithError(foundation::URLConnection&, const foundation::URLError&) override;

    // The domain of failures that are the reply's status (the code is the status).
    static constexpr const char* kHTTPErrorDomain = "httpResponseErrorDomain";

    CloudFileDownload(std::string destination, int64_t offset, Events events);

private:
    void fail(const foundation::URLError& error);

    ReceivedFile file_;
    int64_t offset_;
    int64_t replyStart_ = 0;
    std::string contentType_;
    Events events_;
    bool ended_ = false;
    std::unique_ptr<foundation::URLConnection> connection_;
};

// The first byte position of a Content-Range "bytes a-b/total"; -1 for any other form.
int64_t content_range_start(const std::string& value);
// The complete length of "bytes */total", the form a 416 reply gives, or -1.
int64_t unsatisfied_range_total(const std::string& value);
