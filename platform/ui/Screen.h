#pragma once
// Screens and the interface idiom, simulated: the main screen is the window's, an external
// screen is a second window (`--external-screen WxH`, or connected by the application).

#include "platform/ui/Geometry.h"

#include <string>
#include <vector>

namespace ui {

enum class UserInterfaceIdiom { Phone, Pad };

// The platform's numbering.
enum class InterfaceOrientation { portrait = 1, portraitUpsideDown = 2, landscapeRight = 3, landscapeLeft = 4 };
inline bool isLandscape(InterfaceOrientation o)
{
    return o == InterfaceOrientation::landscapeLeft || o == InterfaceOrientation::landscapeRight;
}

// `--idiom phone|tablet` (default tablet).
UserInterfaceIdiom currentIdiom();
void setCurrentIdiom(UserInterfaceIdiom idiom);

// Notifications of the default centre; the object is the Screen.
inline constexpr const char* ScreenDidConnectNotification = "ScreenDidConnectNotification";
inline constexpr const char* ScreenDidDisconnectNotification = "ScreenDidDisconnectNotification";
inline constexpr const char* ScreenModeDidChangeNotification = "ScreenModeDidChangeNotification";

struct ScreenMode {
    Size size;
    bool operator==(const ScreenMode&) const = default;
};

class Screen {
public:
    static Screen& mainScreen();
    // The main screen first, then a connected external screen.
    static std::vector<Screen*> screens();

    // Portrait bounds in points: the narrow side is the width, as the device reports it.
    Rect bounds() const { return bounds_; }
    float scale() const { return 1; }
    void setBounds(Rect bounds) { bounds_ = bounds; }
    // The bounds less the status bar while it shows.
    Rect applicationFrame() const;

    const std::vector<ScreenMode>& availableModes() const { return modes_; }
    ScreenMode currentMode() const { return current_; }
    // Changes the external screen's size and tells the observers.
    void setCurrentMode(ScreenMode mode);

    // Plugs in (or out) an external screen of `size`, posting the notifications.
    static Screen* connectExternalScreen(Size size);
    static void disconnectExternalScreen();

private:
    Rect bounds_;
    std::vector<ScreenMode> modes_;
    ScreenMode current_;
};

// The window's size in points for the idiom, in the orientation the window opens in:
// a tablet opens landscape (1024x768), a phone portrait (320x480).
Size defaultWindowSize(UserInterfaceIdiom idiom);

// The height of the status bar, in points.
inline constexpr float kStatusBarHeight = 20;

} // namespace ui
