/*
 * Downloads one URL to a file or into memory while an alert shows the progress. The factory sets
 * the object up and startRequest() sends a Range request; the status of the reply then decides
 * whether the bytes continue the file, replace it, or call for one fresh start from byte 0. File
 * bytes go from the connection straight into the ReceivedFile, memory bytes are gathered here. The
 * flag ended_ makes the first of success, failure or cancel final, and later callbacks find it set
 * and do nothing more with the transfer.
 */
#include "network/cloud/DownloadProgressBar.h"

#include "network/cloud/CloudRequest.h"
#include "network/cloud/DownloadCredentials.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "shell/UIStrings.h"

// One value for all downloads: startRequest() overwrites it, so it tells the offset of the request
// started last.
int64_t download_resume_offset = 0;

namespace {

using foundation::URLError;

const ui::Rect kProgressLabelFrame { 90, 90, 225, 40 };
constexpr int64_t kBytesPerMiB = 1024 * 1024;

} // namespace

std::shared_ptr<DownloadProgressBar> DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
    const std::string& url, DownloadProgressBarDelegate* delegate, const std::string& message,
    const std::string& filename, bool resume)
{
    // The object must be owned by a shared_ptr, because its callbacks call shared_from_this(). The
    // resume flag only decides whether cancel() keeps a part; an existing file is continued either
    // way.
    auto download = std::make_shared<DownloadProgressBar>(Private {}, resume);
    download->showAlert(message, delegate);
    download->delegate_ = delegate;
    // The short name is for log lines; the full path goes to the delegate, and an empty path
    // selects the download into memory.
    download->filename_ = foundation::lastPathComponent(filename);
    download->resultFilename_ = filename;
    download->request_ = foundation::URLRequest(url);

    int64_t offset = 0;
    if (!filename.empty()) {
        download->received_ = std::make_unique<ReceivedFile>(filename);
        // A file of 1000 bytes makes the request start at offset 1000; a negative size means there
        // is no file and the offset stays 0.
        if (int64_t size = file_size_at(filename); size >= 0)
            offset = size;
        else
            foundation::NSLog("File not found");
    }
    download->startRequest(offset);
    return download;
}

DownloadProgressBar::DownloadProgressBar(Private, bool resume)
    : resumable_(resume)
{
}

DownloadProgressBar::~DownloadProgressBar()
{
    // The connection goes first, since it calls back into this object.
    urlConnection_.reset();
    // The caller may be going away itself: its alert handler hears nothing more.
    if (progressAlert_) {
        progressAlert_->setDelegate(nullptr);
        progressAlert_->dismissWithClickedButtonIndex(0, false);
    }
}

void DownloadProgressBar::showAlert(const std::string& message, DownloadProgressBarDelegate* delegate)
{
    // The cast gives null when the delegate does not also handle alerts, and the alert then has no
    // delegate.
    ProgressAlert progress
        = show_progress_alert(message, dynamic_cast<ui::AlertViewDelegate*>(delegate), kAlertTag, kProgressLabelFrame);
    progressAlert_ = progress.alert;
    progressView_ = progress.bar;
    progressLabel_ = progress.label;
}

// Used for the first request and for a fresh start, so it resets the state that belongs to one
// reply. It leaves restarted_ alone, which is what limits a download to one fresh start.
void DownloadProgressBar::startRequest(int64_t offset)
{
    offset_ = offset;
    download_resume_offset = offset;
    replyStart_ = 0;
    ignoreBody_ = false;
    progress_.reset();
    response_.reset();
    fileData_.clear();
    // -1 stands for a length not yet known.
    totalFileSize_ = -1;
    // No transfer may still be writing to the file that is dropped.
    urlConnection_.reset();
    if (received_)
        received_->discard();
    // Sent on every request, also from byte 0.
    request_.setValueForHTTPHeaderField("bytes=" + std::to_string(offset) + "-", "Range");
    // A new connection is made for each request and started last, once it knows whether a body
    // sink will be chosen.
    urlConnection_ = std::make_unique<foundation::URLConnection>(request_, this, false);
    // The file is written where the bytes arrive: handing each piece to the main thread
    // costs more than the write.
    urlConnection_->setDelegateChoosesBodySink(received_ != nullptr);
    urlConnection_->start();
}

void DownloadProgressBar::updateProgress()
{
    // Counts are for the whole file, not this reply. With a reply starting at 1000, 500 bytes long
    // and 200 of them here, the bar gets 1200 of 1500. An unknown length is passed on as -1.
    int64_t received = replyStart_ + bytesDownloaded();
    progress_.show(progressView_, progressLabel_, received, totalFileSize_ < 0 ? -1 : replyStart_ + totalFileSize_);
}

void DownloadProgressBar::fail(const URLError& error)
{
    if (ended_)
        return;
    // Set before the calls below, so that anything they trigger cannot report a second end.
    ended_ = true;
    // The delegate may drop its last reference inside the callback; this one keeps the object
    // alive until the method returns.
    auto self = shared_from_this();
    if (urlConnection_)
        urlConnection_->cancel();
    if (received_)
        received_->discard();
    progressAlert_->dismissWithClickedButtonIndex(0, true);
    if (delegate_)
        delegate_->downloadFailedWithError(*this, error);
}

void DownloadProgressBar::failTooLarge()
{
    fail(URLError { foundation::URLErrorDomain, CloudRequest::kReplyTooLarge,
        "The reply is larger than " + std::to_string(kMaxDataBytes / kBytesPerMiB)
            + " MB, the most a download into memory may hold." });
}

void DownloadProgressBar::connectionDidReceiveResponse(
    foundation::URLConnection& connection, const foundation::HTTPURLResponse& response)
{
    // A failure below calls the delegate, which may release this object.
    auto self = shared_from_this();
    response_ = response;
    fileData_.clear();
    totalFileSize_ = response.expectedContentLength();
    int status = response.statusCode();
    if (status == 200) {
        // The whole file, whatever the Range asked for.
        replyStart_ = 0;
    } else if (status == 206) {
        // With offset 1000, a part starting at 1000 continues the file and one starting at 0
        // replaces it. Any other start, say 500, would leave a gap or an overlap, so it is not
        // accepted.
        int64_t start = content_range_start(response.valueForHTTPHeaderField("Content-Range"));
        if (start >= 0 && (start == offset_ || start == 0)) {
            replyStart_ = start;
        } else if (offset_ > 0 && !restarted_) {
            // At offset 0 a fresh start would send the same request again, so that case fails
            // instead.
            foundation::NSLog("DownloadProgressBar: the server sent %s from another offset than %lld; starting over",
                filename_.c_str(), static_cast<long long>(offset_));
            restarted_ = true;
            // This replaces the connection the call came from and clears the reply's state, so the
            // method has to return at once.
            startRequest(0);
            return;
        } else {
            fail(URLError { kHTTPErrorDomain, status,
                "206 Partial Content does not continue the file at " + std::to_string(offset_) });
            return;
        }
    } else if (status == 416 && !resultFilename_.empty() && offset_ > 0) {
        // The range starts at or past the end of what the server has. If the server's total is
        // 1000 and the offset is 1000, the local file is complete; another total means the two
        // files differ.
        int64_t total = unsatisfied_range_total(response.valueForHTTPHeaderField("Content-Range"));
        if (total == offset_) {
            // Nothing after the end: the file is already whole. The reply's body is an error page.
            replyStart_ = offset_;
            // Nothing more is expected, so the total shown is the offset plus 0, which for 1000
            // bytes is 1000 of 1000.
            totalFileSize_ = 0;
            ignoreBody_ = true;
            updateProgress();
            return;
        }
        // The local file does not fit the server's, so it is fetched whole, once. If that chance
        // is used up, the status is reported as a failure.
        if (!restarted_) {
            foundation::NSLog(
                "DownloadProgressBar: %s is not a part of what the server has; starting over", filename_.c_str());
            restarted_ = true;
            startRequest(0);
            return;
        }
        fail(URLError { kHTTPErrorDomain, status, std::to_string(status) + " " + response.statusText() });
        return;
    } else {
        fail(URLError { kHTTPErrorDomain, status, std::to_string(status) + " " + response.statusText() });
        return;
    }
    if (received_) {
        // Opened only after the status was accepted, so the body of an error reply is not written
        // to the file.
        URLError error;
        if (!received_->open(&error)) {
            fail(error);
            return;
        }
        // From here the connection writes through this borrowed pointer, and progress comes
        // through connectionDidWriteBodyData() instead of connectionDidReceiveData().
        connection.setBodySink(received_.get());
    } else if (totalFileSize_ > kMaxDataBytes) {
        // An announced length over the limit is refused before its bytes arrive. An unknown length
        // of -1 passes here and is checked piece by piece.
        failTooLarge();
        return;
    }
    updateProgress();
}

void DownloadProgressBar::connectionDidReceiveData(foundation::URLConnection&, const foundation::Data& data)
{
    if (ended_ || ignoreBody_)
        return;
    auto self = shared_from_this();
    // Tested before the piece is added, so the buffer does not grow past the limit; exactly
    // kMaxDataBytes is still accepted.
    if (static_cast<int64_t>(fileData_.size() + data.size()) > kMaxDataBytes) {
        failTooLarge();
        return;
    }
    fileData_.insert(fileData_.end(), data.begin(), data.end());
    updateProgress();
}

void DownloadProgressBar::connectionDidWriteBodyData(foundation::URLConnection&, int64_t)
{
    // The count passed in is not used, since updateProgress() asks bytesDownloaded() itself.
    if (!ended_)
        updateProgress();
}

void DownloadProgressBar::connectionDidFinishLoading(foundation::URLConnection&)
{
    if (ended_)
        return;
    auto self = shared_from_this();
    if (received_) {
        URLError error;
        // The start of the reply tells where its bytes belong: 0 for a whole file, the offset for
        // a continued one. ended_ must still be false here, because fail() returns without a
        // report once it is set.
        if (!received_->place(replyStart_, false, &error)) {
            fail(error);
            return;
        }
    }
    // Set before the delegate is told, so a cancel() from its handler leaves the finished file
    // alone.
    ended_ = true;
    if (delegate_) {
        if (!resultFilename_.empty())
            delegate_->downloadCompleteWithPath(*this, resultFilename_);
        else
            delegate_->downloadCompleteWithData(*this, fileData_);
    }
    progressAlert_->dismissWithClickedButtonIndex(0, false);
}

void DownloadProgressBar::connectionDidFailWithError(foundation::URLConnection&, const URLError& error)
{
    fail(error);
}

void DownloadProgressBar::connectionDidReceiveAuthenticationChallenge(
    foundation::URLConnection&, const std::shared_ptr<foundation::URLAuthenticationChallenge>& challenge)
{
    const auto& space = challenge->protectionSpace();
    // One try with the stored password, for the configured server over https only.
    auto credential = challenge->previousFailureCount() == 0 ? DownloadCredentials::credentialForProtectionSpace(space)
                                                             : std::nullopt;
    if (!credential) {
        foundation::NSLog("DownloadProgressBar: not logging in to %s://%s (%s)", space.protocol.c_str(),
            space.host.c_str(),
            challenge->previousFailureCount() > 0 ? "the stored password was refused"
                                                  : "not the configured server over https");
        challenge->cancel();
        return;
    }
    // A refused password brings a new challenge with a failure count above 0, which ends in the
    // branch above instead of trying again.
    challenge->useCredential(*credential);
}

void DownloadProgressBar::cancel()
{
    // Stopping the transfer or dismissing the alert may lead to the release of this object.
    auto self = shared_from_this();
    // After an end only the alert is left to dismiss. The delegate gets no completion or failure
    // call for a cancel.
    if (!ended_) {
        ended_ = true;
        // Stopped before the file is touched, so that no more bytes are written while the part is
        // put in place.
        if (urlConnection_)
            urlConnection_->cancel();
        // An open file means a reply was accepted, so the bytes in it belong to the download.
        if (received_ && received_->isOpen() && resumable_) {
            URLError error;
            // With a reply starting at 1000, the part is placed at 1000, and a later download
            // takes its offset from the file's new size.
            if (!received_->place(replyStart_, true, &error))
                foundation::NSLog("DownloadProgressBar: the part received was not kept: %s", error.description.c_str());
        }
        // Comes after place(), which needs the received bytes.
        if (received_)
            received_->discard();
    }
    progressAlert_->dismissWithClickedButtonIndex(0, false);
}
