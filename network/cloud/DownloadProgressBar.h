#pragma once
// Downloads one URL while a modal alert shows a progress bar and "x MB of y MB". With a
// destination the reply goes to a temporary file in a private folder; at the end it replaces
// the destination (a reply from the first byte) or is appended to it (a 206 that continues
// exactly where the destination ends). Without a destination the reply is collected in memory,
// up to kMaxDataBytes: a longer one (announced or not) fails before more of it is read.
// Every request asks for the rest of a partial destination ("Range: bytes=<size>-"); a 206
// from another offset makes one fresh request from byte 0. A 416 whose "bytes */<total>"
// equals the destination's size completes at once (the file is already whole); another 416
// also starts over from byte 0. Any other status, a failed
// connection or a file that cannot be written ends in downloadFailedWithError, never in a
// completion, and leaves the destination as it was. A login challenge gets the stored
// password of DownloadCredentials once, for its server over https only.

#include "network/cloud/CloudFileDownload.h"
#include "network/cloud/DownloadProgressBarDelegate.h"
#include "network/cloud/ReceivedFile.h"
#include "network/cloud/TransferProgress.h"
#include "platform/foundation/URLConnection.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "shell/ProgressAlert.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The size of the destination file when the download started last; 0 when there was none.
// 64-bit, so partial files of 2 GiB and more continue too.
extern int64_t download_resume_offset;

class DownloadProgressBar : public foundation::URLConnectionDelegate,
                            public std::enable_shared_from_this<DownloadProgressBar> {
    struct Private {
        explicit Private() = default;
    };

public:
    // Starts the download and shows its alert (titled `message`, one button: UI string 16 at
    // index 0, tag 1). The alert's delegate is `delegate` when it is also an alert delegate:
    // the caller handles the button and calls `cancel`. An empty `filename` downloads into
    // memory. The caller owns the result; main thread only.
    static std::shared_ptr<DownloadProgressBar> createAndStartWithURLDelegateMessageFilenameResume(
        const std::string& url, DownloadProgressBarDelegate* delegate, const std::string& message,
        const std::string& filename, bool resume);

    // Abandons a running download (the part received is dropped) and closes the alert
    // without telling its delegate.
    ~DownloadProgressBar() override;

    // Stops the download and closes the alert (if still shown); the delegate hears nothing.
    // With `resumable` the part received goes to the destination by the rule of the end
    // (moved, or appended after a 206), so the next download of it asks for the rest only.
    void cancel();

    int statusCode() const { return response_ ? response_->statusCode() : 0; }

    bool resumable() const { return resumable_; }
    void setResumable(bool resumable) { resumable_ = resumable; }
    const foundation::Data& fileData() const { return fileData_; }
    // The length the reply announced; -1 when it announced none.
    int64_t totalFileSize() const { return totalFileSize_; }
    // Bytes of the reply written to the temporary file so far.
    int64_t bytesDownloaded() const { return received_ ? received_->bytesWritten() : 0; }
    const std::shared_ptr<ui::AlertView>& progressAlert() const { return progressAlert_; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return progressView_; }
    DownloadProgressBarDelegate* delegate() const { return delegate_; }
    void setDelegate(DownloadProgressBarDelegate* delegate) { delegate_ = delegate; }
    const std::string& filename() const { return filename_; }
    const std::string& resultFilename() const { return resultFilename_; }
    foundation::URLConnection* urlConnection() const { return urlConnection_.get(); }
    const foundation::URLRequest& request() const { return request_; }
    const std::optional<foundation::HTTPURLResponse>& response() const { return response_; }

    void connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse&) override;
    // Only a reply held in memory comes this way; the file's bytes go to it directly.
    void connectionDidReceiveData(foundation::URLConnection&, const foundation::Data&) override;
    void connectionDidWriteBodyData(foundation::URLConnection&, int64_t totalBytes) override;
    void connectionDidFinishLoading(foundation::URLConnection&) override;
    void connectionDidFailWithError(foundation::URLConnection&, const foundation::URLError&) override;
    void connectionDidReceiveAuthenticationChallenge(
        foundation::URLConnection&, const std::shared_ptr<foundation::URLAuthenticationChallenge>&) override;

    // The domain of the failures that are not the connection's own.
    static constexpr const char* kHTTPErrorDomain = CloudFileDownload::kHTTPErrorDomain;
    static constexpr const char* kFileErrorDomain = ReceivedFile::kFileErrorDomain;
    static constexpr int kProgressLabelTag = ProgressAlert::kLabelTag;
    static constexpr int kAlertTag = 1;
    // Far above any document opened from memory, and a bound on what one download holds.
    static constexpr int64_t kMaxDataBytes = 16 * 1024 * 1024;

    // Through createAndStart... only.
    DownloadProgressBar(Private, bool resume);

private:
    void showAlert(const std::string& message, DownloadProgressBarDelegate* delegate);
    void startRequest(int64_t offset);
    void updateProgress();
    void fail(const foundation::URLError& error);
    void failTooLarge();

    bool resumable_;
    DownloadProgressBarDelegate* delegate_ = nullptr;
    std::string filename_;
    std::string resultFilename_;
    foundation::URLRequest request_;
    std::unique_ptr<foundation::URLConnection> urlConnection_;
    std::optional<foundation::HTTPURLResponse> response_;
    foundation::Data fileData_;
    int64_t totalFileSize_ = -1;

    // What this request asked for: the rest of the destination from `offset_`.
    int64_t offset_ = 0;
    // Where the reply's first byte sits in the file: 0, or `offset_` for a 206 that continues it.
    int64_t replyStart_ = 0;
    // A 206 that did not continue the destination, or a 416 for a destination that is not a
    // part of the file, makes one fresh request from byte 0.
    bool restarted_ = false;
    // A 416 for a destination already whole: the reply's body is not the file's.
    bool ignoreBody_ = false;
    bool ended_ = false;

    // The reply on its way to the destination; none for a download into memory.
    std::unique_ptr<ReceivedFile> received_;

    std::shared_ptr<ui::AlertView> progressAlert_;
    std::shared_ptr<ui::ProgressView> progressView_;
    std::shared_ptr<ui::Label> progressLabel_;
    TransferProgress progress_;
};
