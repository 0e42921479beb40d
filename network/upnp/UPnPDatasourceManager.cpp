#include "network/upnp/UPnPDatasourceManager.h"

#include "library/UPnPDatasourceFactory.h"
#include "network/upnp/UPnPServerObserver.h"
#include "network/upnp/UPnPStartFailure.h"
#include "network/upnp/UPnPThread.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// How long a refresh serves the main queue while the old control point stops; a new one
// waits for the old one to end in any case.
constexpr double kRefreshStopSeconds = 10.0;
constexpr int kServerLevel = 0;
constexpr int kRootLevel = -1;
constexpr int64_t kContainerType = 0;

// The sources that take the "server found" reports; main thread only.
std::vector<UPnPDatasourceManager*> gReportedSources;

// Registered once and never destroyed: the control point's threads may report at any time
// until they have ended, also after a source is gone.
class ServerReports : public UPnPServerObserver {
public:
    void msAdded(const std::string& friendlyName) override
    {
        foundation::RunLoop::main().postSync([&] {
            // A source may go while another one takes the report.
            const auto sources = gReportedSources;
            for (UPnPDatasourceManager* source : sources) {
                if (std::find(gReportedSources.begin(), gReportedSources.end(), source) != gReportedSources.end())
                    source->_msAdded(friendlyName);
            }
        });
    }
    // Without a started control point the tree stays empty: the user is told why.
    void controlPointStarted(int status) override
    {
        foundation::RunLoop::main().post([status] { upnp_report_start(status); });
    }
};

ServerReports& serverReports()
{
    static ServerReports* reports = new ServerReports;
    return *reports;
}

bool isNetworkAddress(const std::string& url)
{
    auto hasScheme = [&](std::string_view scheme) {
        return url.size() > scheme.size() && foundation::startsWithIgnoringASCIICase(url, scheme);
    };
    return hasScheme("http://") || hasScheme("https://");
}

std::shared_ptr<UPnPBrowseFile> makeRow(const std::string& name, const std::string& parent, const std::string& server,
    int level, std::vector<std::string> titles)
{
    auto row = std::make_shared<UPnPBrowseFile>(name, parent);
    row->setMS(server);
    row->setLevel(level);
    row->setIsDirectory(true);
    row->setTitlePath(std::move(titles));
    return row;
}

} // namespace

UPnPMediaItem upnp_media_item(const foundation::Dictionary& entry, const std::optional<foundation::Dictionary>& details)
{
    auto item = std::make_shared<foundation::Dictionary>(entry);
    if (details) {
        for (const auto& [key, value] : *details)
            (*item)[key] = value;
    }
    for (const char* key : { "URL", "url", "icon" }) {
        auto it = item->find(key);
        if (it != item->end() && !isNetworkAddress(it->second.stringValue()))
            item->erase(it);
    }
    return item;
}

UPnPDatasourceManager::UPnPDatasourceManager(DatasourceManagerDelegate* delegate)
{
    setDelegate(delegate);
    gReportedSources.push_back(this);
    upnp_set_server_observer(&serverReports());
}

UPnPDatasourceManager::~UPnPDatasourceManager()
{
    std::erase(gReportedSources, this);
    upnp_set_start_failure_shown(false);
}

void UPnPDatasourceManager::msAdded(const std::string& friendlyName)
{
    foundation::RunLoop::main().postSync([&] { _msAdded(friendlyName); });
}

void UPnPDatasourceManager::_msAdded(const std::string& friendlyName)
{
    if (refreshing_)
        return;
    // Two servers of one friendly name share a row.
    if (std::find(mediaServers_.begin(), mediaServers_.end(), friendlyName) != mediaServers_.end())
        return;
    mediaServers_.push_back(friendlyName);
    if (!rootDirectory_) {
        rootDirectory_ = makeRow("/", "", "", kRootLevel, {});
        rootDirectory_->setExpanded(true);
    }
    auto row = makeRow(friendlyName, "/", friendlyName, kServerLevel, {});
    row->setImageName(kMediaServerImageName);
    unmergedBranches_[rootDirectory_].push_back(row);
    sortBranches();
    mergeBranches();
    if (delegate_)
        delegate_->datasourceManagerDidMSAdded(*this, friendlyName);
}

void UPnPDatasourceManager::expandBranchAtIndex(int row)
{
    N4FileRef node = nodeAtRow(row);
    auto* folder = dynamic_cast<UPnPBrowseFile*>(node.get());
    if (expanding_ || !folder || !folder->isDirectory() || branchOf(node))
        return;
    expanding_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { expanding_ };

    const std::string server = folder->ms();
    upnpArray_.clear();

    // Every step of the walk must fit, or the listing would be of another container.
    auto fits = [](const std::string& text) {
        return text.size() < kArgumentBufferSize && text.find('\0') == std::string::npos;
    };
    const auto& titles = folder->titlePath();
    if (!fits(server) || !std::all_of(titles.begin(), titles.end(), fits)) {
        foundation::NSLog("UPnP: a name on the way to \"%.64s\" is too long to browse", folder->name().c_str());
        return;
    }
    command("setms", &server);
    for (const auto& title : titles)
        command("cd", &title);
    command("ls", nullptr);

    std::optional<foundation::Array> listing = upnp_browse_results();
    if (!listing || listing->empty())
        return;

    N4FileArray children;
    for (const foundation::Value& value : *listing) {
        const foundation::Dictionary* entry = value.dictionary();
        if (!entry)
            continue;
        const std::string name = value["NAME"].stringValue();
        if (value["TYPE"].integerValue() == kContainerType) {
            std::vector<std::string> childTitles = titles;
            childTitles.push_back(name);
            children.push_back(makeRow(name, folder->fullName(), server, folder->level() + 1, std::move(childTitles)));
            continue;
        }
        // Without a sent "info" the result would still be the previous item's.
        std::optional<foundation::Dictionary> details;
        if (command("info", &name))
            details = upnp_info_result();
        upnpArray_.push_back(upnp_media_item(*entry, details));
    }

    // Found again by identity: rows may have changed while the commands ran.
    int at = rowOfNode(node);
    if (at < 0)
        return;
    insertBranchAfterRow(at, node, std::move(children));
}

void UPnPDatasourceManager::refreshUPnP()
{
    upnp_request_stop();
    forgetServers();
    refreshing_ = true;
    // Serves the main queue: the stopping control point may wait for a report it handed to it.
    foundation::RunLoop::main().runUntil([] { return !upnp_is_running(); }, kRefreshStopSeconds);
    refreshing_ = false;
    if (int error = upnp_start_thread())
        foundation::NSLog("UPnP: the control point's thread did not start (%d)", error);
}

void UPnPDatasourceManager::refreshUPnP2()
{
    forgetServers();
}

void UPnPDatasourceManager::setShown(bool shown)
{
    upnp_set_start_failure_shown(shown);
}

void UPnPDatasourceManager::forgetServers()
{
    mediaServers_.clear();
    mergedRootBranch_.clear();
    unmergedBranches_.clear();
}

void UPnPDatasourceManager::runCommand(const char* commandBuffer, const char* argumentBuffer)
{
    upnp_command(commandBuffer, argumentBuffer);
}

bool UPnPDatasourceManager::command(const char* word, const std::string* argument)
{
    if (argument) {
        if (argument->size() >= kArgumentBufferSize || argument->find('\0') != std::string::npos)
            return false;
        std::memcpy(argumentBuffer_, argument->c_str(), argument->size() + 1);
    }
    int length = std::snprintf(commandBuffer_, kCommandBufferSize, "%s\n", word);
    if (length < 0 || static_cast<size_t>(length) >= kCommandBufferSize)
        return false;
    runCommand(commandBuffer_, argumentBuffer_);
    return true;
}

std::shared_ptr<DatasourceManager> make_upnp_datasource(DatasourceManagerDelegate* delegate)
{
    return std::make_shared<UPnPDatasourceManager>(delegate);
}
