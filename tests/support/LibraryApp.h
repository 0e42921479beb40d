#pragma once
// The real application with its real panes, launched headless for the library's tests: the
// container set up, the swipe hint marked as seen (it would lie over the panes and take the
// taps), the application and its screens registered. Header-only, so only binaries that link
// the library use it.

#include "library/LibraryLayouts.h"
#include "library/SlideCarrierView.h"
#include "platform/foundation/UserDefaults.h"
#include "player/ui/PlayerLayouts.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Just past a slide's single-tap delay, on a stopped clock: the tap's tick has happened.
inline constexpr double kAfterSingleTap = SlideCarrierView::kSingleTapDelay + 2 * UiHarness::kFrameSeconds;

// `prepare` runs once the container's folders exist, before the launch.
inline UiHarness::Options libraryAppOptions(
    ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad, std::function<void()> prepare = {})
{
    UiHarness::Options options;
    options.idiom = idiom;
    options.applicationClass = "app";
    options.beforeLaunch = [prepare] {
        ASSERT_TRUE(fill_path_table());
        create_layout_folders();
        if (prepare)
            prepare();
        foundation::UserDefaults::standardUserDefaults().setBool("showtoast1", true);
        register_app_class();
        register_library_layouts();
        register_player_layouts();
    };
    return options;
}

} // namespace testsupport
