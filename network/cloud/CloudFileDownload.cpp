/*
 * Streams one reply to disk and reports how it ended. The response callback checks the status,
 * fixes replyStart_ and hands file_ to the connection as the body's sink; finishing then places
 * the received file at the destination from that position. Finish, failure and stop all set
 * ended_, which keeps a second ending from being reported.
 */
#include "network/cloud/CloudFileDownload.h"

#include "platform/foundation/SystemLog.h"

#include <charconv>
#include <strings.h>

using foundation::URLError;

namespace {

// The number right after `prefix` (compared ignoring case) in a Content-Range value, when what
// follows it is `next` ('\0': the end of the value); -1 for any other form.
int64_t content_range_number(const std::string& value, const std::string& prefix, char next)
{
    if (value.size() <= prefix.size() || strncasecmp(value.c_str(), prefix.c_str(), prefix.size()) != 0)
        return -1;
    const char* begin = value.c_str() + prefix.size();
    const char* end = value.c_str() + value.size();
    int64_t number = -1;
    auto [after, error] = std::from_chars(begin, end, number);
    bool followed = next == '\0' ? after == end : after != end && *after == next;
    if (error != std::errc() || after == begin || !followed || number < 0)
        return -1;
    return number;
}

} // namespace

int64_t content_range_start(const std::string& value)
{
    return content_range_number(value, "bytes ", '-');
}

int64_t unsatisfied_range_total(const std::string& value)
{
    return content_range_number(value, "bytes */", '\0');
}

std::unique_ptr<CloudFileDownload> CloudFileDownload::start(
    const foundation::URLRequest& request, std::string destination, int64_t offset, Events events)
{
    // The object must exist before the connection, which takes it as its delegate.
    auto download = std::make_unique<CloudFileDownload>(std::move(destination), offset, std::move(events));
    download->connection_ = std::make_unique<foundation::URLConnection>(request, download.get(), false);
    // Handing each piece to the main thread costs more than writing it.
    download->connection_->setDelegateChoosesBodySink(true);
    download->connection_->start();
    return download;
}

CloudFileDownload::CloudFileDownload(std::string destination, int64_t offset, Events events)
    : file_(std::move(destination))
    , offset_(offset)
    , events_(std::move(events))
{
}

CloudFileDownload::~CloudFileDownload()
{
    // The connection goes first, because it may still have file_ as its sink.
    connection_.reset();
}

void CloudFileDownload::stop(bool keepPartial)
{
    if (ended_)
        return;
    // Set before the cancel, so a callback that arrives during it does nothing.
    ended_ = true;
    if (connection_)
        connection_->cancel();
    // Without an open file no reply was accepted, so there is nothing to keep. A failed placement
    // is only logged, since a stopped download reports no events.
    if (keepPartial && file_.isOpen()) {
        URLError error;
        if (!file_.place(replyStart_, true, &error))
            foundation::NSLog("CloudFileDownload: the part received was not kept: %s", error.description.c_str());
    }
    file_.discard();
}

void CloudFileDownload::fail(const URLError& error)
{
    if (ended_)
        return;
    ended_ = true;
    if (connection_)
        connection_->cancel();
    file_.discard();
    // The handler may destroy this object: it runs from a copy, and nothing follows it.
    if (auto failed = events_.failed)
        failed(error);
}

void CloudFileDownload::connectionDidReceiveResponse(
    foundation::URLConnection& connection, const foundation::HTTPURLResponse& response)
{
    int status = response.statusCode();
    if (status == 206) {
        int64_t start = content_range_start(response.valueForHTTPHeaderField("Content-Range"));
        // With an offset of 500, a reply from 500 continues the file and one from 0 replaces it.
        // One from 400 would leave wrong bytes in the file, and an unreadable header gives -1;
        // both fail.
        if (start != offset_ && start != 0) {
            fail(URLError { kHTTPErrorDomain, status,
                "206 Partial Content does not continue the file at " + std::to_string(offset_) });
            return;
        }
        replyStart_ = start;
    } else if (status == 200) {
        // A 200 carries the whole file even if a range was asked for, so it starts at 0.
        replyStart_ = 0;
    } else {
        fail(URLError { kHTTPErrorDomain, status, std::to_string(status) + " " + response.statusText() });
        return;
    }
    contentType_ = response.valueForHTTPHeaderField("Content-Type");
    URLError error;
    if (!file_.open(&error)) {
        fail(error);
        return;
    }
    // The sink is set only once the file is open; until then there is nowhere to write.
    connection.setBodySink(&file_);
    if (events_.response)
        events_.response(response.expectedContentLength());
}

void CloudFileDownload::connectionDidWriteBodyData(foundation::URLConnection&, int64_t totalBytes)
{
    if (!ended_ && events_.progress)
        events_.progress(totalBytes);
}

void CloudFileDownload::connectionDidFinishLoading(foundation::URLConnection&)
{
    if (ended_)
        return;
    URLError error;
    // ended_ is still false here on purpose: fail returns at once when it is set, and the
    // placement error would be lost.
    if (!file_.place(replyStart_, false, &error)) {
        fail(error);
        return;
    }
    ended_ = true;
    if (auto finished = events_.finished)
        finished(contentType_);
}

void CloudFileDownload::connectionDidFailWithError(foundation::URLConnection&, const URLError& error)
{
    fail(error);
}
