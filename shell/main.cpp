// The process entry: fills the path table, creates the folders of the layout, registers the
// screens, and runs the application loop with `app` as application and delegate.

#include "library/DetailViewController.h"
#include "library/LibraryLaunchers.h"
#include "library/LibraryLayouts.h"
#include "library/SlidesShowController.h"
#include "library/TreeScreenHooks.h"
#include "library/UPnPDatasourceFactory.h"
#include "network/DocView/DocumentViewController.h"
#include "network/UI/WiFiXfer.h"
#include "network/browser/BookmarksViewController.h"
#include "network/browser/BrowserViewController.h"
#include "network/browser/LinkPlayer.h"
#include "network/smb/SavedServerCredentials.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/InstanceChannel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"
#include "player/music/MusicScreen.h"
#include "player/ui/PlayerLayouts.h"
#include "shell/DesktopEntry.h"
#include "shell/OpenArguments.h"
#include "shell/PathTable.h"
#include "shell/app.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The browser and the bookmark list play their links through the detail screen.
class DetailLinkPlayer : public LinkPlayer {
public:
    void playVideo2FromFrom2On(const std::string& url, int from, int from2, ui::ViewController* on) override
    {
        if (detail_screen)
            detail_screen->playVideo2FromFrom2On(url, from, from2, on);
    }
};

void registerScreens()
{
    register_library_layouts();
    register_player_layouts();
    register_slideshow_layouts();
    register_wifi_layouts();
    // The library's screens open the network and player layers' screens through these.
    LibraryLaunchers launchers;
    launchers.wifi = [](ui::ViewController& presenter) {
        bool tablet = ui::currentIdiom() == ui::UserInterfaceIdiom::Pad;
        presenter.presentViewController(ui::loadLayout(tablet ? WiFiXfer::kPadLayout : WiFiXfer::kPhoneLayout), true);
    };
    launchers.browser = [](ui::ViewController& presenter) { show_web_browser(presenter); };
    launchers.bookmarks = [](ui::ViewController& presenter) { show_bookmarks(presenter); };
    launchers.music = [](ui::ViewController& presenter) { show_music_screen(presenter); };
    launchers.smbServerList = make_smb_server_list;
    launchers.cloudLogin = make_cloud_login_screen;
    launchers.upnpSource = make_upnp_datasource;
    launchers.documentViewer = [](ui::ViewController& presenter, const std::string& name,
                                   std::vector<std::uint8_t> data) { show_document(presenter, name, std::move(data)); };
    set_library_launchers(std::move(launchers));
    static auto linkPlayer = std::make_shared<DetailLinkPlayer>();
    register_link_player(linkPlayer);
    // An smb:// URL from outside opens as the share browser opens a file of a saved server.
    register_smb_url_preparer();
}

// The outside URLs among the arguments (arguments_with_open_urls has spelled every item as one).
std::vector<std::string> outsideURLs(const std::vector<std::string>& arguments)
{
    std::vector<std::string> urls;
    for (size_t i = 1; i < arguments.size(); ++i)
        if (ui::isOutsideURL(arguments[i]))
            urls.push_back(arguments[i]);
    return urls;
}

// Items handed over by a later process reach the running application as outside URLs do.
void openHandedOver(std::vector<std::string> urls)
{
    foundation::RunLoop::main().post([urls = std::move(urls)] {
        ui::Application* application = ui::Application::sharedApplication();
        if (!application || !application->delegate() || application->isTerminated())
            return;
        for (const std::string& url : urls)
            application->delegate()->applicationHandleOpenURL(*application, url);
        application->bringToFront();
    });
}

std::string executablePath(const char* argv0)
{
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return argv0;
    path[n] = '\0';
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    foundation::RunLoop::main();
    foundation::Container::initialize(argc, argv);
    // Files and URLs named on the command line reach the application as outside URLs.
    std::vector<std::string> arguments = arguments_with_open_urls(argc, argv);
    // One process per container: a later one hands its items to the running one and ends.
    auto instance = foundation::InstanceChannel::claim(foundation::Container::home(), openHandedOver);
    if (instance && !instance->isPrimary()) {
        if (!instance->handOver(outsideURLs(arguments))) {
            foundation::NSLog("zvplayer already runs on %s but took nothing", foundation::Container::home().c_str());
            return EXIT_FAILURE;
        }
        foundation::NSLog("handed over to the zvplayer that runs on %s", foundation::Container::home().c_str());
        return EXIT_SUCCESS;
    }
    if (!fill_path_table())
        return EXIT_FAILURE;
    create_layout_folders();
    (void)register_desktop_entry(executablePath(argv[0]));

    register_app_class();
    registerScreens();
    std::vector<char*> launchArgv;
    for (std::string& argument : arguments)
        launchArgv.push_back(argument.data());
    launchArgv.push_back(nullptr);
    return ui::UIApplicationMain(static_cast<int>(arguments.size()), launchArgv.data(), "app", "app");
}
