/*
 * Turns listings and downloads into authorized HTTP calls and hands the outcome to the delegate. A
 * listing starts in loadMetadataWithHash, gathers pages in pending_ through listFrom and
 * continueListing, and ends in listingLoaded or listingFailed, unless the cursor check reports the
 * folder unchanged. A download keeps its paths in members, so startDownload can run again after a
 * token renewal. There is one set of state for listings and one for downloads, so the client
 * serves one of each at a time.
 */
#include "network/cloud/dropbox/DropboxRestClient.h"

#include "network/cloud/CloudJSON.h"
#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudURL.h"
#include "platform/foundation/SystemLog.h"

namespace {

using foundation::URLError;

// The API's name for a path: "" for the top level.
std::string apiPath(const std::string& path)
{
    return path == "/" ? std::string() : path;
}

std::string jsonText(const nlohmann::json& value)
{
    // ASCII only: it also travels in a header.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// A transport error is passed on as it is. Otherwise the code is the HTTP status and the text is
// the service's error_summary; a body without one, such as an HTML page with status 502, gives the
// status number followed by its standard text.
URLError errorOf(const CloudReply& reply)
{
    if (reply.error)
        return *reply.error;
    std::string summary;
    if (auto json = cloudjson::parse(reply.body))
        summary = cloudjson::string(*json, "error_summary");
    if (summary.empty())
        summary = std::to_string(reply.status) + " "
            + foundation::HTTPURLResponse::localizedStringForStatusCode(reply.status);
    return URLError { DropboxRestClient::kErrorDomain, reply.status, summary };
}

} // namespace

// The delegate is called without a null test, so it must be given and must stay valid while
// requests may answer. The session may be null; requests then fail as not linked.
DropboxRestClient::DropboxRestClient(std::shared_ptr<DropboxSession> session, DropboxRestClientDelegate* delegate)
    : session_(std::move(session))
    , delegate_(delegate)
{
}

DropboxRestClient::~DropboxRestClient()
{
    if (downloadRunning_)
        cancelFileLoad(downloadPath_);
}

std::optional<DropboxRestClient::Page> DropboxRestClient::parsePage(const std::string& body)
{
    auto listing = cloudjson::parseObjectWithArray(body, "entries");
    if (!listing)
        return std::nullopt;
    Page page;
    page.cursor = cloudjson::string(listing->object, "cursor");
    page.hasMore = cloudjson::boolean(listing->object, "has_more");
    for (const auto& entry : *listing->array) {
        std::string tag = cloudjson::string(entry, ".tag");
        if (tag != "file" && tag != "folder")
            continue;
        DropboxMetadata item;
        item.path = cloudjson::string(entry, "path_display");
        if (item.path.empty())
            continue;
        item.isDirectory = tag == "folder";
        item.totalBytes = std::max<int64_t>(0, cloudjson::integer(entry, "size"));
        page.entries.push_back(std::move(item));
    }
    return page;
}

// Makes at most two attempts: a 401 on the first renews the token and sends the same body again,
// and a 401 on the second goes to the completion like other replies. When the renewal fails, the
// completion gets the first reply, so the caller sees the original failure. With no linked account
// the completion runs before this method returns.
void DropboxRestClient::call(
    const std::string& endpoint, const std::string& jsonBody, Completion completion, bool renewed)
{
    foundation::URLRequest request(cloud_join(CloudSettings::url(CloudEndpoint::dropboxAPI), "/2/" + endpoint));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("application/json", "Content-Type");
    request.setHTTPBody(foundation::Data(jsonBody.begin(), jsonBody.end()));
    auto authorized = session_ ? session_->authorize(request) : std::nullopt;
    if (!authorized) {
        CloudReply reply;
        reply.error = URLError { kErrorDomain, 401, "No Dropbox account is linked." };
        completion(reply);
        return;
    }
    session_->requestStarted();
    // Expires with the client. The session is shared and can outlive it, so the renewal's answer
    // needs the same test as the reply; completions can then use this without a test of their own.
    std::weak_ptr<int> alive = alive_;
    listing_ = CloudRequest::start(
        *authorized, kMaxPageBytes, [this, alive, endpoint, jsonBody, completion, renewed](CloudReply reply) {
            if (!alive.lock())
                return;
            session_->requestStopped();
            if (!renewed && DropboxSession::isAuthorizationFailure(reply.status)) {
                session_->renewAccessToken([this, alive, endpoint, jsonBody, completion, reply](bool ok) {
                    if (!alive.lock())
                        return;
                    if (ok)
                        call(endpoint, jsonBody, completion, true);
                    else
                        completion(reply);
                });
                return;
            }
            completion(std::move(reply));
        });
}

void DropboxRestClient::loadMetadataWithHash(const std::string& path, const std::string& hash)
{
    pending_ = DropboxMetadata { path, true, 0, {}, {}, {} };
    if (hash.empty())
        listFrom(path);
    else
        continueListing(path, hash, true);
}

void DropboxRestClient::listFrom(const std::string& path)
{
    pending_.contents.clear();
    pages_.start("");
    nlohmann::json body { { "path", apiPath(path) }, { "recursive", false }, { "include_deleted", false } };
    call("files/list_folder", jsonText(body), [this, path](CloudReply reply) {
        if (!reply.succeeded()) {
            listingFailed(reply);
            return;
        }
        auto page = parsePage(reply.body);
        if (!page) {
            listingFailed(reply);
            return;
        }
        pending_.contents = std::move(page->entries);
        if (page->hasMore && pages_.mayFetch(page->cursor))
            continueListing(path, page->cursor, false);
        else
            listingLoaded(page->cursor);
    });
}

// Serves two purposes. When checking, the reply's entries are not kept: a cursor brings changes
// and not the whole folder, so a change sends the work back to listFrom. Otherwise the entries are
// added to pending_, and the method calls itself with the new cursor until the service has no more
// or a limit is met.
void DropboxRestClient::continueListing(const std::string& path, const std::string& cursor, bool checkingForChanges)
{
    nlohmann::json body { { "cursor", cursor } };
    call("files/list_folder/continue", jsonText(body), [this, path, cursor, checkingForChanges](CloudReply reply) {
        auto page = reply.succeeded() ? parsePage(reply.body) : std::nullopt;
        if (checkingForChanges) {
            if (page && page->entries.empty() && !page->hasMore) {
                delegate_->restClientMetadataUnchangedAtPath(*this, path);
                return;
            }
            // Changed, or a cursor the service no longer knows: the whole listing again.
            if (page || reply.status == 409) {
                listFrom(path);
                return;
            }
            listingFailed(reply);
            return;
        }
        if (!page) {
            listingFailed(reply);
            return;
        }
        // With 99990 entries held and 20 in the page, the first ten are taken; the count then
        // stands at kMaxEntries and no further page is asked for.
        for (auto& entry : page->entries) {
            if (pending_.contents.size() >= kMaxEntries)
                break;
            pending_.contents.push_back(std::move(entry));
        }
        if (page->hasMore && pending_.contents.size() < kMaxEntries) {
            if (pages_.mayFetch(page->cursor)) {
                continueListing(path, page->cursor, false);
                return;
            }
        } else if (page->hasMore) {
            foundation::NSLog(
                "Dropbox: %s lists more than %zu entries; the rest are not shown", path.c_str(), kMaxEntries);
        }
        listingLoaded(page->cursor);
    });
}

void DropboxRestClient::listingLoaded(const std::string& cursor)
{
    pending_.incomplete = pages_.message(pending_.contents.size());
    // The cursor of a listing that did not end is no mark to compare the folder with later.
    pending_.hash = pending_.incomplete.empty() ? cursor : std::string();
    if (!pending_.incomplete.empty())
        foundation::NSLog(
            "Dropbox: the listing of %s was stopped: %s", pending_.path.c_str(), pending_.incomplete.c_str());
    delegate_->restClientLoadedMetadata(*this, pending_);
}

// A reply can succeed over HTTP and still not parse as a page; errorOf would then describe a
// success, so that case has its own text.
void DropboxRestClient::listingFailed(const CloudReply& reply)
{
    URLError error = reply.succeeded() ? URLError { kErrorDomain, reply.status, "The listing could not be read." }
                                       : errorOf(reply);
    delegate_->restClientLoadMetadataFailedWithError(*this, error);
}

// An earlier download that is still running is stopped without a word to the delegate.
void DropboxRestClient::loadFileIntoPath(const std::string& path, const std::string& localPath)
{
    if (downloadRunning_)
        cancelFileLoad(downloadPath_);
    downloadPath_ = path;
    downloadLocalPath_ = localPath;
    downloadExpected_ = -1;
    startDownload(false);
}

void DropboxRestClient::startDownload(bool renewed)
{
    foundation::URLRequest request(cloud_join(CloudSettings::url(CloudEndpoint::dropboxContent), "/2/files/download"));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField(jsonText(nlohmann::json { { "path", downloadPath_ } }), "Dropbox-API-Arg");
    request.setValueForHTTPHeaderField("", "Content-Type");
    auto authorized = session_ ? session_->authorize(request) : std::nullopt;
    if (!authorized) {
        delegate_->restClientLoadFileFailedWithError(
            *this, URLError { kErrorDomain, 401, "No Dropbox account is linked." });
        return;
    }
    std::weak_ptr<int> alive = alive_;
    CloudFileDownload::Events events;
    events.response = [this](int64_t expected) { downloadExpected_ = expected; };
    events.progress = [this](int64_t received) {
        // Without a positive size there is no fraction to report: 512 of 2048 bytes gives 0.25,
        // but an unknown or zero size gives no progress call.
        if (downloadExpected_ > 0)
            delegate_->restClientLoadProgressForFile(
                *this, static_cast<float>(received) / static_cast<float>(downloadExpected_), downloadLocalPath_);
    };
    events.finished = [this](const std::string& contentType) {
        // Cleared before the delegate is told: if it starts the next file from here,
        // loadFileIntoPath would otherwise cancel this finished download and count its stop twice.
        downloadRunning_ = false;
        session_->requestStopped();
        delegate_->restClientLoadedFile(*this, downloadLocalPath_, contentType);
    };
    events.failed = [this, alive, renewed](const URLError& error) {
        downloadRunning_ = false;
        session_->requestStopped();
        // The code is read as an HTTP status only in this domain; a 401 from elsewhere says
        // nothing about the token.
        if (!renewed && error.domain == CloudFileDownload::kHTTPErrorDomain
            && DropboxSession::isAuthorizationFailure(error.code)) {
            session_->renewAccessToken([this, alive, error](bool ok) {
                if (!alive.lock())
                    return;
                if (ok)
                    startDownload(true);
                else
                    delegate_->restClientLoadFileFailedWithError(*this, error);
            });
            return;
        }
        delegate_->restClientLoadFileFailedWithError(*this, error);
    };
    session_->requestStarted();
    downloadRunning_ = true;
    download_ = CloudFileDownload::start(*authorized, downloadLocalPath_, 0, std::move(events));
}

// A path other than the running one is ignored, so a late cancel for an earlier file leaves the
// current download alone. The delegate is not called.
void DropboxRestClient::cancelFileLoad(const std::string& path)
{
    if (!downloadRunning_ || path != downloadPath_)
        return;
    downloadRunning_ = false;
    download_->stop(false);
    session_->requestStopped();
}
