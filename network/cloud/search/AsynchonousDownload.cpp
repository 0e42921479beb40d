/*
 * Loads one URL into memory and reports the outcome to a delegate. start() opens the connection,
 * whose callbacks fill data_ and end in connectionDidFinishLoading or in fail(), where bad
 * statuses, oversized replies and connection errors meet. All loads share the count behind the
 * network indicator, and counted_ records whether this one is in it.
 */
#include "network/cloud/search/AsynchonousDownload.h"

#include "network/cloud/DownloadCredentials.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"

namespace {

int running = 0;

void setIndicator()
{
    if (auto* application = ui::Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(running > 0);
}

} // namespace

int AsynchonousDownload::runningLoads()
{
    return running;
}

AsynchonousDownload::AsynchonousDownload(std::string url, AsynchronousDownloadDelegate* delegate)
    : url_(std::move(url))
    , delegate_(delegate)
{
    foundation::NSLog("initializing asynchronous download from: %s", foundation::loggableURL(url_).c_str());
}

AsynchonousDownload::~AsynchonousDownload()
{
    // The connection goes first, then the count is given back; without that, a load dropped midway
    // would leave the indicator on.
    urlConnection_.reset();
    endLoad();
    if (failureAlert_)
        failureAlert_->setDelegate(nullptr);
}

void AsynchonousDownload::start()
{
    data_.clear();
    // A second start() during a load replaces the connection but must not count twice, since
    // endLoad() subtracts only once.
    if (!counted_) {
        counted_ = true;
        ++running;
        setIndicator();
    }
    urlConnection_ = foundation::URLConnection::connectionWithRequest(foundation::URLRequest(url_), this);
}

// Can be called repeatedly: finishing, failing and the destructor all come here, and only the
// first call after a start lowers the count.
void AsynchonousDownload::endLoad()
{
    if (!counted_)
        return;
    counted_ = false;
    --running;
    setIndicator();
}

void AsynchonousDownload::connectionDidReceiveResponse(
    foundation::URLConnection&, const foundation::HTTPURLResponse& response)
{
    int status = response.statusCode();
    // A 404 becomes an error with code 404 and a description that begins "404 ".
    if (status >= 400) {
        fail(foundation::URLError { kHTTPErrorDomain, status,
            std::to_string(status) + " " + foundation::HTTPURLResponse::localizedStringForStatusCode(status) });
    }
}

void AsynchonousDownload::connectionDidReceiveData(foundation::URLConnection&, const foundation::Data& data)
{
    // Checked before appending, so data_ never passes 4194304 bytes; a reply of exactly that size
    // is accepted.
    if (data_.size() + data.size() > kMaxBytes) {
        fail(foundation::URLError {
            foundation::URLErrorDomain, foundation::URLErrorUnknown, "The reply is too large." });
        return;
    }
    data_.append(data.begin(), data.end());
}

void AsynchonousDownload::connectionDidFinishLoading(foundation::URLConnection&)
{
    foundation::NSLog("async result: %zu bytes", data_.size());
    endLoad();
    didLoad();
    if (delegate_)
        delegate_->asyncDownloadDidComplete(*this);
}

void AsynchonousDownload::connectionDidFailWithError(foundation::URLConnection&, const foundation::URLError& error)
{
    fail(error);
}

void AsynchonousDownload::fail(const foundation::URLError& error)
{
    // An error status or an oversized reply fails while data may still be coming, so the transfer
    // is stopped first.
    if (urlConnection_)
        urlConnection_->cancel();
    endLoad();
    if (error.code == foundation::URLErrorUserCancelledAuthentication) {
        failureAlert_ = std::make_shared<ui::AlertView>(
            "Authentication Failure", "Please check your user name and password in the settings.", nullptr, "OK");
    } else {
        failureAlert_ = std::make_shared<ui::AlertView>("Connection error",
            "The server returned an error connecting to " + foundation::loggableURL(url_) + "\n\n" + error.description,
            nullptr, "OK");
    }
    failureAlert_->show();
    if (delegate_)
        delegate_->asyncDownloadDidFailWithError(*this, error);
}

void AsynchonousDownload::connectionDidReceiveAuthenticationChallenge(
    foundation::URLConnection&, const std::shared_ptr<foundation::URLAuthenticationChallenge>& challenge)
{
    // After one refusal the lookup is skipped, so the same rejected credentials are not sent
    // again.
    auto credential = challenge->previousFailureCount() == 0
        ? DownloadCredentials::credentialForProtectionSpace(challenge->protectionSpace())
        : std::nullopt;
    if (!credential) {
        challenge->cancel();
        return;
    }
    challenge->useCredential(*credential);
}
