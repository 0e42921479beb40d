#pragma once
// The Dropbox requests of the browser, on the shared session (API v2): a folder's listing
// with the cursor of the last one (a continuation that brings no entry means the folder is
// unchanged), and the download of one file into a local path. Listings are bounded in bytes
// per page, in entries and in pages; a cursor that comes back ends the listing with what it
// has. Every request renews an expired token once before it fails.
// Answers reach the delegate on the main thread; main thread only.

#include "network/cloud/CloudFileDownload.h"
#include "network/cloud/CloudRequest.h"
#include "network/cloud/ListingPages.h"
#include "network/cloud/dropbox/DropboxSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DropboxMetadata {
    std::string path; // as the account shows it ("/Photos/a.jpg"); "/" for the top level
    bool isDirectory = false;
    int64_t totalBytes = 0;
    std::vector<DropboxMetadata> contents;
    // The cursor of this listing: sent with the next listing request of the same folder; ""
    // for a listing that ended early.
    std::string hash;
    // Why the listing ended before the service said it was whole, for the user; "" when whole.
    std::string incomplete;
};

class DropboxRestClient;

class DropboxRestClientDelegate {
public:
    virtual ~DropboxRestClientDelegate() = default;
    virtual void restClientLoadedMetadata(DropboxRestClient&, const DropboxMetadata&) { }
    virtual void restClientMetadataUnchangedAtPath(DropboxRestClient&, const std::string&) { }
    virtual void restClientLoadMetadataFailedWithError(DropboxRestClient&, const foundation::URLError&) { }
    // A fraction from 0 to 1 of the file.
    virtual void restClientLoadProgressForFile(DropboxRestClient&, float, const std::string&) { }
    virtual void restClientLoadedFile(DropboxRestClient&, const std::string&, const std::string&) { }
    virtual void restClientLoadFileFailedWithError(DropboxRestClient&, const foundation::URLError&) { }
};

class DropboxRestClient {
public:
    DropboxRestClient(std::shared_ptr<DropboxSession> session, DropboxRestClientDelegate* delegate);
    ~DropboxRestClient();

    void loadMetadataWithHash(const std::string& path, const std::string& hash);
    // Fetches the whole file and, once it is all there, puts it at `localPath` (replacing what
    // was there).
    void loadFileIntoPath(const std::string& path, const std::string& localPath);
    void cancelFileLoad(const std::string& path);

    // The listing of one page of list_folder (or its continuation); nothing when the reply is
    // not one. `entries` gathers the folder's items.
    struct Page {
        std::vector<DropboxMetadata> entries;
        std::string cursor;
        bool hasMore = false;
    };
    static std::optional<Page> parsePage(const std::string& body);

    static constexpr std::size_t kMaxPageBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 100000;
    static constexpr const char* kErrorDomain = "dropbox.error";

private:
    using Completion = std::function<void(CloudReply)>;
    // Sends an API call with the token; on an authorization failure renews it once and
    // sends the call again.
    void call(const std::string& endpoint, const std::string& jsonBody, Completion completion, bool renewed = false);
    void listFrom(const std::string& path);
    void continueListing(const std::string& path, const std::string& cursor, bool checkingForChanges);
    void listingFailed(const CloudReply& reply);
    void listingLoaded(const std::string& cursor);
    void startDownload(bool renewed);

    std::shared_ptr<DropboxSession> session_;
    DropboxRestClientDelegate* delegate_;
    std::unique_ptr<CloudRequest> listing_;
    DropboxMetadata pending_;
    ListingPages pages_;

    std::string downloadPath_, downloadLocalPath_;
    int64_t downloadExpected_ = -1;
    std::unique_ptr<CloudFileDownload> download_;
    bool downloadRunning_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
