#pragma once
// The Google Docs account client: verifies an account by fetching its whole documents list
// (the feed at "/feeds/default/private/full", 1000 entries a page, next links followed,
// folders left out) into docs_titles and docs_uris, and downloads one document into a file
// with a ranged request. A next link back to a page already fetched, or past the page limit,
// ends the list with what it has, and incompleteList() says so. The account's credentials go only to the service's host
// over https; pages and replies are bounded. Reports go to the owner on the main thread. Main thread only.

#include "network/cloud/CloudFileDownload.h"
#include "network/cloud/CloudRequest.h"
#include "network/cloud/ListingPages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GoogleDocs;

// The owner of a client.
class GoogleDocsController {
public:
    virtual ~GoogleDocsController() = default;
    // A verification ended: `valid` is true when the list fetch ended (with or without an error).
    virtual void googleDocsAccountVerifyCompleteValidError(
        GoogleDocs&, bool, const std::optional<foundation::URLError>&)
    {
    }
    // `bytes` more of a download are written.
    virtual void googleDocsDownloadProgressReceivedData(GoogleDocs&, int64_t /*bytes*/) { }
    // A download ended; `data` is null for a download into a file.
    virtual void googleDocsDownloadCompleteDataError(
        GoogleDocs&, const foundation::Data*, const std::optional<foundation::URLError>&)
    {
    }
};

// The last list fetched: titles and content addresses, same length and order.
extern std::vector<std::string> docs_titles;
extern std::vector<std::string> docs_uris;
// The length the last reply head of a download announced (-1: none).
extern int64_t docs_expected_length;

struct DocsFeedPage {
    std::vector<std::string> titles;
    std::vector<std::string> uris;
    std::string next; // the next page's address, "" on the last
};

class GoogleDocs {
public:
    GoogleDocs(std::string username, std::string password, GoogleDocsController* owner);
    ~GoogleDocs();

    void setOwner(GoogleDocsController* owner) { owner_ = owner; }
    GoogleDocsController* owner() const { return owner_; }
    void verifyAccountUsernamePassword(const std::string& username, const std::string& password);
    void downloadEntry2AtDstPath(const std::string& uri, int64_t offset, const std::string& dstPath);
    // Stops the running download; the part received stays at the destination.
    void stopFetcher();
    void endOperation();

    const std::string& username() const { return username_; }
    void setUsername(const std::string& username) { username_ = username; }
    const std::string& password() const { return password_; }
    void setPassword(const std::string& password) { password_ = password; }
    int gop() const { return gop_; }
    const std::optional<foundation::URLError>& errorDocListFetch() const { return errorDocListFetch_; }
    // Why the last list fetched ended before the feed's last page, for the user; "" when whole.
    const std::string& incompleteList() const { return incompleteList_; }
    bool isFetchingList() const { return ticketDocListFetch_ != nullptr; }
    bool isDownloading() const { return docsFetcher_ != nullptr; }

    // The feed's address on the service.
    static std::string feedURL();
    // One page of the feed; nothing when the bytes are not an Atom feed.
    static std::optional<DocsFeedPage> parseFeedPage(const std::string& xml);

    static constexpr const char* kErrorDomain = "zvplayer";
    static constexpr int kRecursionError = 50;
    static constexpr int kDownloadStartError = 55;
    static constexpr int kEntriesPerPage = 1000;
    static constexpr std::size_t kMaxPageBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 100000;

private:
    // The request with the account's credentials when it goes to the service over https.
    foundation::URLRequest serviceRequest(const std::string& url) const;
    void fetchPage(const std::string& url);
    void listFetched(std::optional<foundation::URLError> error);

    std::string username_, password_;
    GoogleDocsController* owner_;
    int gop_ = 0;
    std::vector<std::string> titles_, uris_;
    std::optional<foundation::URLError> errorDocListFetch_;
    ListingPages pages_;
    std::string incompleteList_;
    std::unique_ptr<CloudRequest> ticketDocListFetch_;
    std::unique_ptr<CloudFileDownload> docsFetcher_;
};
