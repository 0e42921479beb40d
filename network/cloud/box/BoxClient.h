#pragma once
// The Box requests of the browser (API 2.0): the listing of a folder, asked page by page on a
// worker thread, and the address a file downloads from (the API answers a file's content with
// a redirect to a short-lived download address, which carries no token of ours). Replies are
// bounded in bytes per page and in entries.

#include "network/cloud/box/BoxAccount.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BoxItem {
    std::string id;
    std::string name;
    bool isFolder = false;
    int64_t size = 0;
    // For a folder: the number of items in it, when the service said.
    int64_t fileCount = 0;
};

struct BoxFolderModel {
    // Folders first, then files, each in the service's order.
    std::vector<BoxItem> entries;
    int folderCount = 0;
    int fileCount = 0;
    // One line for the log: the counts, no names.
    std::string description() const;
};

namespace BoxClient {

// Blocks its (worker) thread; nothing when the folder could not be listed. The account is the
// application's, used through its calls for a worker thread.
std::optional<BoxFolderModel> folderListingFromWorker(const std::string& folderId, BoxAccount& account);
// One page of a folder's items; nothing when the reply is not one. `total` gets total_count.
std::optional<std::vector<BoxItem>> parsePage(const std::string& body, int64_t* total);

// The download address of a file, on the main thread: `done` gets it, or nothing.
class DownloadURLRequest {
public:
    DownloadURLRequest(std::string fileId, BoxAccount& account, std::function<void(std::optional<std::string>)> done);
    ~DownloadURLRequest();

private:
    void send(bool renewed);
    std::string fileId_;
    BoxAccount& account_;
    std::function<void(std::optional<std::string>)> done_;
    std::unique_ptr<CloudRequest> request_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

constexpr std::size_t kMaxPageBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxEntries = 100000;
constexpr int kPageLimit = 1000;

} // namespace BoxClient
