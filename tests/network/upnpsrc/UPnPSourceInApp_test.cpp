// The media-server source in the real application: the activation starts the control point
// that finds the server, a container's items reach the detail screen's collection, and
// resigning stops the control point until the next activation.

#include "SourceFixture.h"

#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/UPnPDatasourceFactory.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace upnpsrctest;
using testsupport::UiHarness;

class UPnPSourceInAppTest : public ServerFixture { };

TEST_F(UPnPSourceInAppTest, ActivationFindsTheServerAndResignationStopsTheControlPoint)
{
    // Made by the factory, as the folder tree makes it.
    std::shared_ptr<DatasourceManager> made = make_upnp_datasource(&delegate);
    auto* tree = dynamic_cast<UPnPDatasourceManager*>(made.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->delegate(), &delegate);

    UiHarness harness(testsupport::libraryAppOptions());
    ui::Application& application = harness.application();
    auto detail = std::dynamic_pointer_cast<DetailViewController>(app_delegate->detailViewController());
    ASSERT_TRUE(detail);
    auto hasRow = [&] { return rowOfPath(*tree, kServerName, {}) >= 0; };
    ASSERT_TRUE(harness.runUntil(hasRow, kDiscoverySeconds)) << "the launch's activation started the control point";

    for (const std::vector<std::string>& titles :
        std::vector<std::vector<std::string>> { {}, { "Browse Folders" }, { "Browse Folders", "Movies" } }) {
        int row = rowOfPath(*tree, kServerName, titles);
        ASSERT_GE(row, 0) << ::testing::PrintToString(rowTexts(*tree));
        tree->expandBranchAtIndex(row);
    }
    // What the folder tree does with a container that holds items.
    ASSERT_EQ(itemNames(*tree), std::vector<std::string> { "Clip One" });
    detail->upnpFolderChanged(tree->getUPnPArray());
    ASSERT_TRUE(detail->assetCollection());
    auto assets = detail->assetCollection()->assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->path(), "Clip One");
    ASSERT_TRUE(assets[0]->upnp());
    EXPECT_EQ((*assets[0]->upnp())["url"].stringValue().rfind("http://10.98.1.1:8200/", 0), 0u);

    application.resignActive();
    // The folder tree forgets the servers as the application resigns.
    tree->refreshUPnP2();
    EXPECT_TRUE(tree->mergedRootBranch().empty());
    EXPECT_TRUE(harness.runUntil([] { return !upnp_is_running(); }, kDiscoverySeconds));
    EXPECT_FALSE(hasRow());

    application.becomeActive();
    ASSERT_TRUE(harness.runUntil(hasRow, kDiscoverySeconds)) << "the next activation finds the server again";
    EXPECT_TRUE(upnp_is_running());
    tree->expandBranchAtIndex(rowOfPath(*tree, kServerName, {}));
    EXPECT_EQ(rowTexts(*tree).size(), 5u);
}

} // namespace
