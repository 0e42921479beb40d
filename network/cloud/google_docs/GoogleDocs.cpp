/*
 * Fetches an account's document feed page by page and downloads single documents, reporting both
 * to one owner. A verification sets gop_ and calls fetchPage, which follows next links and gathers
 * entries in titles_ and uris_; listFetched then publishes them in the global lists and reports.
 * Downloads run through docsFetcher_ and pass on its events. Requests for pages and documents
 * alike are built by serviceRequest, which decides whether the credentials go along.
 */
#include "network/cloud/google_docs/GoogleDocs.h"

#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudURL.h"
#include "network/cloud/CloudXML.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"

#include <openssl/evp.h>

#include <utility>

std::vector<std::string> docs_titles;
std::vector<std::string> docs_uris;
int64_t docs_expected_length = -1;

namespace {

using foundation::URLError;

std::string base64(const std::string& text)
{
    // Base64 turns every 3 bytes, rounded up, into 4 characters, and EVP_EncodeBlock adds a
    // terminating zero. Five bytes need 4 * 2 + 1 = 9; the returned count is 8, so the resize
    // drops the zero.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

URLError clientError(int code, const std::string& text)
{
    return URLError { GoogleDocs::kErrorDomain, code, text };
}

bool isFolderEntry(const xmlNode* entry)
{
    for (xmlNode* category : cloudxml::children(entry, "category")) {
        std::string term = cloudxml::attribute(category, "term").value_or("");
        // The length test comes first because size() - 7 would wrap around for a shorter term.
        if (term.size() >= 7 && term.compare(term.size() - 7, 7, "#folder") == 0)
            return true;
    }
    return false;
}

} // namespace

GoogleDocs::GoogleDocs(std::string username, std::string password, GoogleDocsController* owner)
    : username_(std::move(username))
    , password_(std::move(password))
    , owner_(owner)
{
    // The lists are shared by all clients, so creating or destroying one empties them.
    docs_titles.clear();
    docs_uris.clear();
}

GoogleDocs::~GoogleDocs()
{
    // The download's events capture this object, so it is stopped before the members they use are
    // gone.
    if (docsFetcher_)
        docsFetcher_->stop(false);
    docs_titles.clear();
    docs_uris.clear();
}

std::string GoogleDocs::feedURL()
{
    return cloud_join(CloudSettings::url(CloudEndpoint::googleDocs), "/feeds/default/private/full") + "?"
        + cloud_form_body({ { "max-results", std::to_string(kEntriesPerPage) }, { "showfolders", "false" } });
}

foundation::URLRequest GoogleDocs::serviceRequest(const std::string& url) const
{
    foundation::URLRequest request(url);
    request.setValueForHTTPHeaderField("3.0", "GData-Version");
    // Next links and document addresses come out of the feed, so each address is checked before it
    // gets the password. Otherwise the request goes out without an Authorization header.
    if (!username_.empty() && !password_.empty()
        && cloud_may_carry_secret(url, CloudSettings::url(CloudEndpoint::googleDocs))) {
        request.setValueForHTTPHeaderField("Basic " + base64(username_ + ":" + password_), "Authorization");
        // A redirect could lead the credentials to a host that was not checked.
        request.setFollowsRedirects(false);
    }
    return request;
}

std::optional<DocsFeedPage> GoogleDocs::parseFeedPage(const std::string& xml)
{
    auto document = cloudxml::Document::parse(xml);
    if (!document || cloudxml::localName(document->root()) != "feed")
        return std::nullopt;
    DocsFeedPage page;
    // A next link without an address leaves next empty, which reads as the last page.
    for (xmlNode* link : cloudxml::children(document->root(), "link"))
        if (cloudxml::attribute(link, "rel") == "next")
            page.next = cloudxml::attribute(link, "href").value_or("");
    for (xmlNode* entry : cloudxml::children(document->root(), "entry")) {
        if (isFolderEntry(entry))
            continue;
        // Both lists grow together even when an entry has no source address, which keeps the
        // indexes aligned. The empty address is refused later by the scheme check in
        // downloadEntry2AtDstPath.
        page.titles.push_back(cloudxml::text(cloudxml::firstChild(entry, "title")));
        page.uris.push_back(cloudxml::attribute(cloudxml::firstChild(entry, "content"), "src").value_or(""));
    }
    return page;
}

void GoogleDocs::verifyAccountUsernamePassword(const std::string& username, const std::string& password)
{
    // A second call during a verification is reported as not valid, and the running one carries on
    // with its own credentials.
    if (gop_ != 0) {
        if (owner_)
            owner_->googleDocsAccountVerifyCompleteValidError(
                *this, false, clientError(kRecursionError, "Internal Error: recursion not allowed"));
        return;
    }
    gop_ = 1;
    username_ = username;
    password_ = password;
    titles_.clear();
    uris_.clear();
    errorDocListFetch_.reset();
    incompleteList_.clear();
    std::string url = feedURL();
    foundation::NSLog("urlFeed = %s", foundation::loggableURL(url).c_str());
    // pages_ must know the first address before any next link is judged against it.
    pages_.start(url);
    fetchPage(url);
}

void GoogleDocs::fetchPage(const std::string& url)
{
    ticketDocListFetch_ = CloudRequest::start(serviceRequest(url), kMaxPageBytes, [this](CloudReply reply) {
        if (!reply.succeeded()) {
            // A reply without a transport error still fails on its status: 404 gives code 404 and
            // a text starting with "404 ".
            URLError error = reply.error
                ? *reply.error
                : URLError { CloudFileDownload::kHTTPErrorDomain, reply.status,
                      std::to_string(reply.status) + " "
                          + foundation::HTTPURLResponse::localizedStringForStatusCode(reply.status) };
            // A failure on a later page also discards the pages already gathered, since
            // listFetched publishes nothing on an error.
            listFetched(error);
            return;
        }
        auto page = parseFeedPage(reply.body);
        if (!page) {
            listFetched(URLError { kErrorDomain, 0, "The documents list could not be read." });
            return;
        }
        // The limit can cut a page in the middle; titles and addresses are still taken in pairs.
        for (std::size_t i = 0; i < page->titles.size() && titles_.size() < kMaxEntries; ++i) {
            titles_.push_back(std::move(page->titles[i]));
            uris_.push_back(std::move(page->uris[i]));
        }
        if (!page->next.empty() && titles_.size() < kMaxEntries && pages_.mayFetch(page->next)) {
            fetchPage(page->next);
            return;
        }
        // A list cut short still counts as a success; the message is what tells it from a whole
        // one.
        incompleteList_ = pages_.message(titles_.size());
        if (!incompleteList_.empty())
            foundation::NSLog("The documents list was stopped: %s", incompleteList_.c_str());
        listFetched(std::nullopt);
    });
}

void GoogleDocs::listFetched(std::optional<URLError> error)
{
    // This runs inside the request's own callback, so the request is kept alive until the return.
    // The member is already empty when the owner hears, so isFetchingList() is false and a new
    // verification can be started.
    auto keep = std::move(ticketDocListFetch_);
    errorDocListFetch_ = error;
    docs_titles.clear();
    docs_uris.clear();
    if (!error) {
        docs_titles = titles_;
        docs_uris = uris_;
    }
    // endOperation resets gop_, so its value is saved first. Ending before the report lets the
    // owner verify again from within the callback.
    int operation = gop_;
    endOperation();
    if (operation == 1 && owner_)
        owner_->googleDocsAccountVerifyCompleteValidError(*this, true, error);
}

void GoogleDocs::endOperation()
{
    gop_ = 0;
    titles_.clear();
    uris_.clear();
}

void GoogleDocs::downloadEntry2AtDstPath(const std::string& uri, int64_t offset, const std::string& dstPath)
{
    // An address without a colon is compared whole and so refused. The owner hears of the refusal
    // before this method returns.
    std::string scheme = uri.substr(0, uri.find(':'));
    if (scheme != "https" && scheme != "http") {
        endOperation();
        if (owner_)
            owner_->googleDocsDownloadCompleteDataError(
                *this, nullptr, clientError(kDownloadStartError, "Attempt to start download failed."));
        return;
    }
    foundation::URLRequest request = serviceRequest(uri);
    // The range is open-ended: offset 0 sends "bytes=0-", the whole document, and 700 sends
    // "bytes=700-".
    request.setValueForHTTPHeaderField("bytes=" + std::to_string(offset) + "-", "Range");
    CloudFileDownload::Events events;
    events.response = [](int64_t expected) {
        docs_expected_length = expected;
        foundation::NSLog("content-length: %lld  bytes", static_cast<long long>(expected));
    };
    events.progress = [this, reported = int64_t(0)](int64_t received) mutable {
        // The download counts in totals and the owner in increments: totals of 400 and 1000 are
        // passed on as 400 and 600.
        const int64_t arrived = received - std::exchange(reported, received);
        if (owner_ && arrived > 0)
            owner_->googleDocsDownloadProgressReceivedData(*this, arrived);
    };
    auto end = [this](std::optional<URLError> error) {
        endOperation();
        // The finished download stays alive until the owner has been told, while isDownloading()
        // is already false.
        auto fetcher = std::move(docsFetcher_);
        if (owner_)
            owner_->googleDocsDownloadCompleteDataError(*this, nullptr, error);
    };
    events.finished = [end](const std::string&) { end(std::nullopt); };
    events.failed = [end](const URLError& error) { end(error); };
    docsFetcher_ = CloudFileDownload::start(request, dstPath, offset, std::move(events));
}

void GoogleDocs::stopFetcher()
{
    if (!docsFetcher_)
        return;
    // The member is emptied before the stop, so whatever the stop runs finds no download in
    // progress.
    auto fetcher = std::move(docsFetcher_);
    fetcher->stop(true);
}
