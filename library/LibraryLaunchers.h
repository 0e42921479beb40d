#pragma once
// The screens of the layers above the library that the library's screens open: the media
// pane's toolbar (web browser, bookmark list, Wi-Fi transfer) and the folder tree's source menu
// (music screen, web browser, SMB server list, cloud logins, the media-server source), and
// the document viewer. Those
// layers sit above the library, so the application hands them in at start; a launcher left
// unset opens nothing (the pane shows no button for it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}
class DatasourceManager;
class DatasourceManagerDelegate;

// Which cloud service a login screen is for.
enum class CloudService { googleDocs = 1, dropbox = 2, box = 3 };

struct LibraryLaunchers {
    // Presents its screen from `presenter` (the split container on the phone, the pane on the
    // tablet), animated.
    using Launcher = std::function<void(ui::ViewController& presenter)>;
    Launcher browser;
    Launcher bookmarks;
    Launcher wifi;
    Launcher music;
    // Root screens laid over the folder tree in a navigation controller; null when the screen
    // is not available, and the tree then stays.
    std::function<std::shared_ptr<ui::ViewController>()> smbServerList;
    std::function<std::shared_ptr<ui::ViewController>(CloudService)> cloudLogin;
    // Opens the document viewer over `presenter` for a document given whole.
    std::function<void(ui::ViewController& presenter, const std::string& fileName, std::vector<std::uint8_t> data)>
        documentViewer;
    // A new media-server source reporting to the delegate (not owned; may be null).
    std::function<std::shared_ptr<DatasourceManager>(DatasourceManagerDelegate*)> upnpSource;
};

void set_library_launchers(LibraryLaunchers launchers);
const LibraryLaunchers& library_launchers();
