// The calls into the network layer, which this test binary does not link, and the screens
// of the source menu as plain screens that record who asked for them. None of the tests here
// resigns with a server or share browser open. The media-server source is the bare source of
// the tree: it has no servers, so its tree is empty.

#include "library/DatasourceManager.h"
#include "library/LibraryLaunchers.h"
#include "shell/LifecycleHooks.h"
#include "tests/library/treescreen/OpenedScreens.h"

std::vector<OpenedScreen> opened_screens;

void start_upnp_thread()
{
}

void upnp_request_stop()
{
}

void smb_browser_pop_on_resign()
{
}

void register_recording_launchers()
{
    LibraryLaunchers launchers;
    launchers.upnpSource = [](DatasourceManagerDelegate* delegate) {
        auto source = std::make_shared<DatasourceManager>();
        source->setDelegate(delegate);
        return source;
    };
    launchers.music = [](ui::ViewController& presenter) { opened_screens.push_back({ "music", &presenter }); };
    launchers.browser = [](ui::ViewController& presenter) { opened_screens.push_back({ "browser", &presenter }); };
    launchers.smbServerList = [] {
        opened_screens.push_back({ "smb", nullptr });
        return std::make_shared<ui::ViewController>();
    };
    launchers.cloudLogin = [](CloudService service) {
        opened_screens.push_back({ "login " + std::to_string(static_cast<int>(service)), nullptr });
        return std::make_shared<ui::ViewController>();
    };
    set_library_launchers(std::move(launchers));
}
