#pragma once
// The plain HTTP loader beneath the repository search: one GET whose reply is collected in
// memory (bounded). A status of 400 or more is a failure of domain "httpResponseErrorDomain";
// a login challenge is answered once with the stored download credentials, for their server
// over https only, and a repeated one cancels (URL-loading error -1012). Failures show an
// alert ("Authentication Failure" or "Connection error") before the delegate hears of them.
// The running loads drive the status bar's network activity indicator. Main thread only.

#include "platform/foundation/URLConnection.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <string>

class AsynchonousDownload;

class AsynchronousDownloadDelegate {
public:
    virtual ~AsynchronousDownloadDelegate() = default;
    virtual void asyncDownloadDidComplete(AsynchonousDownload&) = 0;
    virtual void asyncDownloadDidFailWithError(AsynchonousDownload&, const foundation::URLError&) = 0;
};

class AsynchonousDownload : public foundation::URLConnectionDelegate {
public:
    AsynchonousDownload(std::string url, AsynchronousDownloadDelegate* delegate);
    ~AsynchonousDownload() override;

    void start();
    const std::string& url() const { return url_; }
    const std::string& data() const { return data_; }
    ui::AlertView* failureAlert() const { return failureAlert_.get(); }

    void connectionDidReceiveResponse(foundation::URLConnection&, const foundation::HTTPURLResponse&) override;
    void connectionDidReceiveData(foundation::URLConnection&, const foundation::Data&) override;
    void connectionDidFinishLoading(foundation::URLConnection&) override;
    void connectionDidFailWithError(foundation::URLConnection&, const foundation::URLError&) override;
    void connectionDidReceiveAuthenticationChallenge(
        foundation::URLConnection&, const std::shared_ptr<foundation::URLAuthenticationChallenge>&) override;

    static constexpr const char* kHTTPErrorDomain = "httpResponseErrorDomain";
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    // Loads running in the process.
    static int runningLoads();

protected:
    // Runs on success before the delegate is told.
    virtual void didLoad() { }

private:
    void fail(const foundation::URLError& error);
    void endLoad();

    std::string url_;
    AsynchronousDownloadDelegate* delegate_;
    std::string data_;
    std::unique_ptr<foundation::URLConnection> urlConnection_;
    std::shared_ptr<ui::AlertView> failureAlert_;
    bool counted_ = false;
};
