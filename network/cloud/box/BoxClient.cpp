/*
 * Asks the Box API for folder listings and for the download addresses of files. A listing runs as
 * one blocking loop on a worker thread, adding page after page until the announced total is
 * reached, and then sorts folders ahead of files. A download address is fetched by callbacks on
 * the main thread, and the answer wanted there is a redirect, not content. Both get their token
 * from BoxAccount and, on a 401, renew it once and send again.
 */
#include "network/cloud/box/BoxClient.h"

#include "network/cloud/CloudJSON.h"
#include "network/cloud/CloudURL.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>

std::string BoxFolderModel::description() const
{
    return std::to_string(folderCount) + " folders, " + std::to_string(fileCount) + " files";
}

namespace BoxClient {

namespace {

constexpr std::size_t kMaxRedirectReplyBytes = 64 * 1024;
// The reply is limited to what parsePage reads; item_collection is there for the item count of a
// folder.
constexpr const char* kFields = "type,id,name,size,item_collection";

// With kPageLimit at 1000, a folder of 2500 files is asked for at offsets 0, 1000 and 2000.
std::string listingURL(const std::string& folderId, int64_t offset)
{
    return BoxAccount::apiURL("/2.0/folders/" + cloud_escape_component(folderId) + "/items") + "?"
        + cloud_form_body(
            { { "fields", kFields }, { "limit", std::to_string(kPageLimit) }, { "offset", std::to_string(offset) } });
}

// The id as text: the service sends strings, older replies numbers.
std::string idOf(const nlohmann::json& entry)
{
    const auto& id = cloudjson::member(entry, "id");
    if (id.is_string())
        return id.get<std::string>();
    if (id.is_number_integer())
        return std::to_string(id.get<int64_t>());
    // An empty id makes parsePage leave the entry out.
    return {};
}

} // namespace

// An empty vector is a valid page without usable entries, unlike nothing, which means the body
// could not be read as a listing. When total_count is missing, total falls back to the number of
// entries in this page.
std::optional<std::vector<BoxItem>> parsePage(const std::string& body, int64_t* total)
{
    auto listing = cloudjson::parseObjectWithArray(body, "entries");
    if (!listing)
        return std::nullopt;
    *total = cloudjson::integer(listing->object, "total_count", static_cast<int64_t>(listing->array->size()));
    std::vector<BoxItem> items;
    for (const auto& entry : *listing->array) {
        std::string type = cloudjson::string(entry, "type");
        BoxItem item;
        item.id = idOf(entry);
        item.name = cloudjson::string(entry, "name");
        if ((type != "folder" && type != "file") || item.id.empty() || item.name.empty())
            continue;
        item.isFolder = type == "folder";
        // A negative size is shown as 0.
        item.size = std::max<int64_t>(0, cloudjson::integer(entry, "size"));
        item.fileCount = cloudjson::integer(cloudjson::member(entry, "item_collection"), "total_count");
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<BoxFolderModel> folderListingFromWorker(const std::string& folderId, BoxAccount& account)
{
    std::vector<BoxItem> all;
    // Lives outside the loop, so one renewal is allowed for the whole listing and not one for each
    // page.
    bool renewed = false;
    for (;;) {
        auto request = account.authorizeFromWorker(
            foundation::URLRequest(listingURL(folderId, static_cast<int64_t>(all.size()))));
        if (!request)
            return std::nullopt;
        CloudReply reply = CloudRequest::performFromWorker(*request, kMaxPageBytes);
        if (reply.status == 401 && !renewed) {
            renewed = true;
            // Nothing was added to the list, so continue asks for the same page with the new
            // token. If the renewal fails, the 401 falls through to the failure below.
            if (account.renewFromWorker(*request))
                continue;
        }
        if (!reply.succeeded()) {
            foundation::NSLog("Box: listing folder %s failed (%d)", folderId.c_str(), reply.status);
            return std::nullopt;
        }
        int64_t total = 0;
        auto page = parsePage(reply.body, &total);
        if (!page)
            return std::nullopt;
        for (auto& item : *page)
            if (all.size() < kMaxEntries)
                all.push_back(std::move(item));
        // The test for an empty page ends the loop when the service announces more than it
        // delivers; otherwise the same offset would be asked for without end.
        if (page->empty() || static_cast<int64_t>(all.size()) >= total || all.size() >= kMaxEntries)
            break;
    }

    BoxFolderModel model;
    // The screen takes rows below folderCount as folders, so they have to come first. File a,
    // folder b, file c, folder d become b, d, a, c with a folderCount of 2.
    std::stable_partition(all.begin(), all.end(), [](const BoxItem& item) { return item.isFolder; });
    model.folderCount = static_cast<int>(std::count_if(all.begin(), all.end(), [](auto& i) { return i.isFolder; }));
    model.fileCount = static_cast<int>(all.size()) - model.folderCount;
    model.entries = std::move(all);
    return model;
}

DownloadURLRequest::DownloadURLRequest(
    std::string fileId, BoxAccount& account, std::function<void(std::optional<std::string>)> done)
    : fileId_(std::move(fileId))
    , account_(account)
    , done_(std::move(done))
{
    // When the account cannot authorize the request, done is called from within this constructor,
    // before the caller holds the object.
    send(false);
}

// Releases alive_, after which a late reply or renewal finds its weak pointer expired and touches
// nothing here.
DownloadURLRequest::~DownloadURLRequest() = default;

// The flag tells whether this is the attempt after a renewal. A 401 on that second attempt is
// reported as a failure, which keeps refusals from going round in a loop.
void DownloadURLRequest::send(bool renewed)
{
    auto request = account_.authorize(
        foundation::URLRequest(BoxAccount::apiURL("/2.0/files/" + cloud_escape_component(fileId_) + "/content")));
    if (!request) {
        done_(std::nullopt);
        return;
    }
    // Only the head matters: the address it redirects to.
    std::weak_ptr<int> alive = alive_;
    // The lambda keeps a copy of the request because renew has to see the token that was refused.
    request_ = CloudRequest::start(
        *request, kMaxRedirectReplyBytes, [this, alive, renewed, request = *request](CloudReply reply) {
            if (!alive.lock())
                return;
            if (reply.status == 401 && !renewed) {
                account_.renew(request, [this, alive](bool ok) {
                    if (!alive.lock())
                        return;
                    if (ok)
                        send(true);
                    else
                        done_(std::nullopt);
                });
                return;
            }
            std::string location = reply.header("Location");
            // Success is a 3xx status with a Location: a 302 naming an address passes, while a 200
            // with the content itself is a failure.
            if (reply.error || reply.status < 300 || reply.status >= 400 || location.empty()) {
                foundation::NSLog("Box: no download address for file %s (%d)", fileId_.c_str(), reply.status);
                done_(std::nullopt);
                return;
            }
            done_(location);
        });
}

} // namespace BoxClient
