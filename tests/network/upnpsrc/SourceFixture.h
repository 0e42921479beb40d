#pragma once
// What the media-server source tests share: a source that notes every command it sends to
// the real control point, a delegate that notes what the table is told, and a minidlna
// server in a network namespace of the test's own.

#include "network/upnp/UPnPDatasourceManager.h"
#include "network/upnp/UPnPThread.h"
#include "platform/foundation/RunLoop.h"
#include "shell/LifecycleHooks.h"
#include "tests/network/upnp/DlnaPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace upnpsrctest {

using foundation::RunLoop;

constexpr double kDiscoverySeconds = 15.0;
constexpr const char* kServerName = "PeerDLNA";
constexpr const char* kServerUuid = "4d696e69-444c-164e-9d41-00000000a109";

// (command buffer, argument buffer) as the control point received them.
using Command = std::pair<std::string, std::string>;
using Commands = std::vector<Command>;

class RecordingSource : public UPnPDatasourceManager {
public:
    using UPnPDatasourceManager::UPnPDatasourceManager;

    Commands commands;
    // Runs after each command, as a nested main loop (a spinner) could.
    std::function<void(const Command&)> afterCommand;

protected:
    void runCommand(const char* commandBuffer, const char* argumentBuffer) override
    {
        UPnPDatasourceManager::runCommand(commandBuffer, argumentBuffer);
        commands.emplace_back(commandBuffer, argumentBuffer);
        if (afterCommand)
            afterCommand(commands.back());
    }
};

struct RecordingDelegate : DatasourceManagerDelegate {
    void datasourceManagerDidInsertRowsAtIndexPaths(
        DatasourceManager&, const std::vector<ui::IndexPath>& paths) override
    {
        inserted.push_back(rows(paths));
    }
    void datasourceManagerDidRemoveRowsAtIndexPaths(
        DatasourceManager&, const std::vector<ui::IndexPath>& paths) override
    {
        removed.push_back(rows(paths));
    }
    void datasourceManagerDidMSAdded(DatasourceManager&, const std::string& name) override { added.push_back(name); }

    static std::vector<int> rows(const std::vector<ui::IndexPath>& paths)
    {
        std::vector<int> result;
        for (const auto& path : paths)
            result.push_back(path.row);
        return result;
    }

    std::vector<std::string> added;
    std::vector<std::vector<int>> inserted;
    std::vector<std::vector<int>> removed;
};

// The rows as "name" indented by two spaces per level below the servers.
inline std::vector<std::string> rowTexts(const DatasourceManager& source)
{
    std::vector<std::string> texts;
    for (const auto& node : source.mergedRootBranch())
        texts.push_back(std::string(static_cast<size_t>(std::max(node->level(), 0)) * 2, ' ') + node->name());
    return texts;
}

// The row of the node whose titles from its server are `titles` (the server's row for none).
inline int rowOfPath(const DatasourceManager& source, const std::string& server, const std::vector<std::string>& titles)
{
    const auto& rows = source.mergedRootBranch();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = dynamic_cast<const UPnPBrowseFile*>(rows[i].get());
        if (row && row->ms() == server && row->titlePath() == titles)
            return static_cast<int>(i);
    }
    return -1;
}

inline std::vector<std::string> itemNames(const UPnPDatasourceManager& source)
{
    std::vector<std::string> names;
    for (const auto& item : source.getUPnPArray())
        names.push_back((*item)["NAME"].stringValue());
    return names;
}

// One media server of the given name, serving `media`, in a namespace the calling thread
// joins; the control point's threads bind to its interface. The tests skip when it cannot
// start.
class ServerFixture : public ::testing::Test {
protected:
    // The extra files of a test's media tree, on top of the shared one.
    virtual void addMedia(const std::string&) { }
    virtual std::vector<upnptest::DlnaServer> servers(const std::string& media)
    {
        return { { kServerName, 8200, kServerUuid, media } };
    }

    void SetUp() override
    {
        // The test's thread is the main thread, as in the application.
        RunLoop::main();
        std::string media = upnptest::makeMediaTree(temp / "media");
        ASSERT_FALSE(media.empty()) << "the media fixtures could not be made";
        addMedia(media);
        if (HasFatalFailure() || IsSkipped())
            return;
        peer = std::make_unique<upnptest::DlnaPeer>(temp / "state", servers(media));
        if (!peer->ok() && peer->cannotRunHere())
            GTEST_SKIP() << peer->failure();
        ASSERT_TRUE(peer->ok()) << peer->failure();
        upnp_set_interface(peer->interfaceName());
        source = std::make_unique<RecordingSource>(&delegate);
    }

    void TearDown() override
    {
        upnp_request_stop();
        upnp_join_thread();
        source.reset();
        peer.reset();
    }

    bool hasServerRow(const std::string& name) const { return rowOfPath(*source, name, {}) >= 0; }
    bool serverRowAppears(const std::string& name = kServerName)
    {
        return RunLoop::main().runUntil([&] { return hasServerRow(name); }, kDiscoverySeconds);
    }

    // Expands the row reached by `titles` under the server; false when there is no such row.
    bool expand(const std::vector<std::string>& titles, const std::string& server = kServerName)
    {
        int row = rowOfPath(*source, server, titles);
        if (row < 0)
            return false;
        source->commands.clear();
        source->expandBranchAtIndex(row);
        return true;
    }

    testsupport::TempDir temp;
    std::unique_ptr<upnptest::DlnaPeer> peer;
    RecordingDelegate delegate;
    std::unique_ptr<RecordingSource> source;
};

} // namespace upnpsrctest
