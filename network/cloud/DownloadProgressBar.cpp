#include "network/cloud/DownloadProgressBar.h"

#include "network/cloud/DownloadCredentials.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "shell/UIStrings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int64_t download_resume_offset = 0;

namespace {

using foundation::URLError;

const ui::Rect kProgressLabelFrame { 90, 90, 225, 40 };
const char* const kTempFolderPattern = "zvplayer-download-XXXXXX";
const char* const kTempFileName = "part";

URLError posixError(int code, const std::string& what)
{
    return URLError { DownloadProgressBar::kFileErrorDomain, code, what + ": " + std::strerror(code) };
}

std::string temporaryDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::optional<int64_t> fileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

// The number right after `prefix` (compared ignoring case) in a Content-Range value, when
// what follows it is `next` ('\0': the end of the value); nothing for any other form.
std::optional<int64_t> contentRangeNumber(const std::string& value, const std::string& prefix, char next)
{
    if (value.size() <= prefix.size() || strncasecmp(value.c_str(), prefix.c_str(), prefix.size()) != 0)
        return std::nullopt;
    const char* begin = value.c_str() + prefix.size();
    const char* end = value.c_str() + value.size();
    int64_t number = -1;
    auto [after, error] = std::from_chars(begin, end, number);
    bool followed = next == '\0' ? after == end : after != end && *after == next;
    if (error != std::errc() || after == begin || !followed || number < 0)
        return std::nullopt;
    return number;
}

// The first byte position of "bytes a-b/total".
std::optional<int64_t> contentRangeStart(const std::string& value)
{
    return contentRangeNumber(value, "bytes ", '-');
}

// The complete length of "bytes */total", the form a 416 reply gives.
std::optional<int64_t> unsatisfiedRangeTotal(const std::string& value)
{
    return contentRangeNumber(value, "bytes */", '\0');
}

// Copies all of `from` to `to` in chunks; false with errno set.
bool copyFile(int from, int to)
{
    std::vector<char> buffer(DownloadProgressBar::kAppendChunkBytes);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!foundation::writeAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

} // namespace

std::shared_ptr<DownloadProgressBar> DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
    const std::string& url, DownloadProgressBarDelegate* delegate, const std::string& message,
    const std::string& filename, bool resume)
{
    auto download = std::make_shared<DownloadProgressBar>(Private {}, resume);
    download->showAlert(message, delegate);
    download->delegate_ = delegate;
    download->filename_ = foundation::lastPathComponent(filename);
    download->resultFilename_ = filename;
    download->request_ = foundation::URLRequest(url);

    int64_t offset = 0;
    if (!filename.empty()) {
        if (auto size = fileSize(filename))
            offset = *size;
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
    urlConnection_.reset();
    removeTempFile();
    // The caller may be going away itself: its alert handler hears nothing more.
    if (progressAlert_) {
        progressAlert_->setDelegate(nullptr);
        progressAlert_->dismissWithClickedButtonIndex(0, false);
    }
}

void DownloadProgressBar::showAlert(const std::string& message, DownloadProgressBarDelegate* delegate)
{
    ProgressAlert progress
        = show_progress_alert(message, dynamic_cast<ui::AlertViewDelegate*>(delegate), kAlertTag, kProgressLabelFrame);
    progressAlert_ = progress.alert;
    progressView_ = progress.bar;
    progressLabel_ = progress.label;
}

void DownloadProgressBar::startRequest(int64_t offset)
{
    offset_ = offset;
    download_resume_offset = offset;
    replyStart_ = 0;
    ignoreBody_ = false;
    response_.reset();
    fileData_.clear();
    totalFileSize_ = -1;
    bytesDownloaded_ = 0;
    // Sent on every request, also from byte 0.
    request_.setValueForHTTPHeaderField("bytes=" + std::to_string(offset) + "-", "Range");
    urlConnection_ = foundation::URLConnection::connectionWithRequest(request_, this);
}

std::string DownloadProgressBar::megabytes(int64_t bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / kBytesPerMegabyte);
    return text;
}

void DownloadProgressBar::updateProgress()
{
    int64_t received = replyStart_ + bytesDownloaded_;
    if (totalFileSize_ < 0) {
        // Without an announced length there is no fraction to show: the count alone.
        progressView_->setProgress(0);
        progressLabel_->setText(megabytes(received) + " MB");
        return;
    }
    int64_t total = replyStart_ + totalFileSize_;
    progressView_->setProgress(total > 0 ? static_cast<float>(received) / static_cast<float>(total) : 0.0f);
    progressLabel_->setText(megabytes(received) + " MB of " + megabytes(total) + " MB");
}

bool DownloadProgressBar::openTempFile(URLError* error)
{
    std::string pattern = temporaryDirectory() + "/" + kTempFolderPattern;
    if (!mkdtemp(pattern.data())) {
        int code = errno;
        foundation::NSLog(
            "DownloadProgressBar: could not create a temporary folder in %s", temporaryDirectory().c_str());
        *error = posixError(code, "The temporary file could not be created");
        return false;
    }
    tempFolder_ = pattern;
    tempFilename_ = tempFolder_ + "/" + kTempFileName;
    fileHandle_ = open(tempFilename_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fileHandle_ < 0) {
        int code = errno;
        foundation::NSLog("DownloadProgressBar: could not create %s", tempFilename_.c_str());
        *error = posixError(code, "The temporary file could not be created");
        removeTempFile();
        return false;
    }
    return true;
}

void DownloadProgressBar::removeTempFile()
{
    if (fileHandle_ >= 0) {
        close(fileHandle_);
        fileHandle_ = -1;
    }
    if (!tempFilename_.empty())
        unlink(tempFilename_.c_str());
    if (!tempFolder_.empty())
        rmdir(tempFolder_.c_str());
    tempFilename_.clear();
    tempFolder_.clear();
}

bool DownloadProgressBar::replaceDestination(URLError* error)
{
    if (rename(tempFilename_.c_str(), resultFilename_.c_str()) == 0)
        return true;
    if (errno != EXDEV) {
        int code = errno;
        foundation::NSLog("error moving temp file to desired location: %s", std::strerror(code));
        *error = posixError(code, "The download could not be moved to " + filename_);
        return false;
    }
    // Another file system: copy beside the destination, then rename over it, so the
    // destination is never half written.
    std::string sibling = foundation::stringByAppendingPathComponent(
        foundation::stringByDeletingLastPathComponent(resultFilename_), "." + filename_ + ".XXXXXX");
    foundation::FileDescriptor to(mkostemp(sibling.data(), O_CLOEXEC));
    foundation::FileDescriptor from(open(tempFilename_.c_str(), O_RDONLY | O_CLOEXEC));
    bool ok = to.isValid() && from.isValid() && copyFile(from.get(), to.get()) && to.close()
        && rename(sibling.c_str(), resultFilename_.c_str()) == 0;
    if (!ok) {
        int code = errno;
        if (to.isValid() || access(sibling.c_str(), F_OK) == 0)
            unlink(sibling.c_str());
        foundation::NSLog("error moving temp file to desired location: %s", std::strerror(code));
        *error = posixError(code, "The download could not be moved to " + filename_);
    }
    return ok;
}

bool DownloadProgressBar::appendToDestination(URLError* error)
{
    foundation::FileDescriptor to(open(resultFilename_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    foundation::FileDescriptor from(open(tempFilename_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!to.isValid() || !from.isValid()) {
        *error = posixError(errno, "The download could not be added to " + filename_);
        return false;
    }
    struct stat st;
    if (fstat(to.get(), &st) != 0 || static_cast<int64_t>(st.st_size) != offset_) {
        // The file changed while the rest was on its way: appending would misplace it.
        foundation::NSLog("DownloadProgressBar: %s changed size during the download", filename_.c_str());
        *error = URLError { kFileErrorDomain, ESTALE, filename_ + " changed during the download" };
        return false;
    }
    if (!copyFile(from.get(), to.get()) || !to.close()) {
        int code = errno;
        // Leave the partial file as it was rather than with a torn tail.
        if (truncate(resultFilename_.c_str(), static_cast<off_t>(offset_)) != 0)
            foundation::NSLog("DownloadProgressBar: could not restore %s", filename_.c_str());
        *error = posixError(code, "The download could not be added to " + filename_);
        return false;
    }
    return true;
}

bool DownloadProgressBar::placeReceivedPart(bool partial, URLError* error)
{
    if (fileHandle_ >= 0) {
        bool closed = foundation::FileDescriptor(fileHandle_).close();
        fileHandle_ = -1;
        if (!closed) {
            *error = posixError(errno, "The temporary file could not be written");
            return false;
        }
    }
    bool ok = true;
    auto existing = fileSize(resultFilename_);
    if (replyStart_ == 0) {
        // The reply holds the file from its first byte. A cancelled one that is shorter than
        // the partial file already there would only lose bytes.
        if (!(partial && existing && *existing > bytesDownloaded_))
            ok = replaceDestination(error);
    } else if (bytesDownloaded_ > 0) {
        ok = appendToDestination(error);
    }
    removeTempFile();
    return ok;
}

void DownloadProgressBar::fail(const URLError& error)
{
    if (ended_)
        return;
    ended_ = true;
    auto self = shared_from_this();
    if (urlConnection_)
        urlConnection_->cancel();
    removeTempFile();
    progressAlert_->dismissWithClickedButtonIndex(0, true);
    if (delegate_)
        delegate_->downloadFailedWithError(*this, error);
}

void DownloadProgressBar::connectionDidReceiveResponse(
    foundation::URLConnection&, const foundation::HTTPURLResponse& response)
{
    auto self = shared_from_this();
    response_ = response;
    fileData_.clear();
    totalFileSize_ = response.expectedContentLength();
    int status = response.statusCode();
    if (status == 200) {
        // The whole file, whatever the Range asked for.
        replyStart_ = 0;
    } else if (status == 206) {
        auto start = contentRangeStart(response.valueForHTTPHeaderField("Content-Range"));
        if (start && (*start == offset_ || *start == 0)) {
            replyStart_ = *start;
        } else if (offset_ > 0 && !restarted_) {
            foundation::NSLog("DownloadProgressBar: the server sent %s from another offset than %lld; starting over",
                filename_.c_str(), static_cast<long long>(offset_));
            restarted_ = true;
            startRequest(0);
            return;
        } else {
            fail(URLError { kHTTPErrorDomain, status,
                "206 Partial Content does not continue the file at " + std::to_string(offset_) });
            return;
        }
    } else if (status == 416 && !resultFilename_.empty() && offset_ > 0) {
        auto total = unsatisfiedRangeTotal(response.valueForHTTPHeaderField("Content-Range"));
        if (total && *total == offset_) {
            // Nothing after the end: the file is already whole. The reply's body is an error page.
            replyStart_ = offset_;
            totalFileSize_ = 0;
            ignoreBody_ = true;
            updateProgress();
            return;
        }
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
    if (!resultFilename_.empty()) {
        URLError error;
        if (!openTempFile(&error)) {
            fail(error);
            return;
        }
    }
    updateProgress();
}

void DownloadProgressBar::connectionDidReceiveData(foundation::URLConnection&, const foundation::Data& data)
{
    if (ended_ || ignoreBody_)
        return;
    auto self = shared_from_this();
    if (fileHandle_ >= 0) {
        if (!foundation::writeAll(fileHandle_, data.data(), data.size())) {
            fail(posixError(errno, "The temporary file could not be written"));
            return;
        }
        bytesDownloaded_ += static_cast<int64_t>(data.size());
    } else {
        fileData_.insert(fileData_.end(), data.begin(), data.end());
    }
    updateProgress();
}

void DownloadProgressBar::connectionDidFinishLoading(foundation::URLConnection&)
{
    if (ended_)
        return;
    auto self = shared_from_this();
    if (!resultFilename_.empty()) {
        URLError error;
        if (!placeReceivedPart(false, &error)) {
            fail(error);
            return;
        }
    }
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
    challenge->useCredential(*credential);
}

void DownloadProgressBar::cancel()
{
    auto self = shared_from_this();
    if (!ended_) {
        ended_ = true;
        if (urlConnection_)
            urlConnection_->cancel();
        if (fileHandle_ >= 0 && resumable_) {
            URLError error;
            if (!placeReceivedPart(true, &error))
                foundation::NSLog("DownloadProgressBar: the part received was not kept: %s", error.description.c_str());
        }
        removeTempFile();
    }
    progressAlert_->dismissWithClickedButtonIndex(0, false);
}
