#pragma once
// The screens of the network layer that the media pane's toolbar opens (web browser, bookmark
// list, Wi-Fi transfer). That layer sits above the library, so the application hands them in
// at start; a launcher left unset gets no button.

#include <functional>

namespace ui {
class ViewController;
}

struct DetailLaunchers {
    // Each presents its screen from `presenter` (the split container on the phone, the pane on
    // the tablet).
    using Launcher = std::function<void(ui::ViewController& presenter)>;
    Launcher browser;
    Launcher bookmarks;
    Launcher wifi;
};

void set_detail_launchers(DetailLaunchers launchers);
const DetailLaunchers& detail_launchers();
