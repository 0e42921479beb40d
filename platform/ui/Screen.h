#pragma once
// The main screen and the interface idiom, simulated from the window and the command line.

#include "platform/ui/Geometry.h"

namespace ui {

enum class UserInterfaceIdiom { Phone, Pad };

// `--idiom phone|tablet` (default tablet).
UserInterfaceIdiom currentIdiom();
void setCurrentIdiom(UserInterfaceIdiom idiom);

class Screen {
public:
    static Screen& mainScreen();
    // Portrait bounds in points: the narrow side is the width, as the device reports it.
    Rect bounds() const { return bounds_; }
    float scale() const { return 1; }
    void setBounds(Rect bounds) { bounds_ = bounds; }

private:
    Rect bounds_;
};

// The window's size in points for the idiom, in the orientation the window opens in:
// a tablet opens landscape (1024x768), a phone portrait (320x480).
Size defaultWindowSize(UserInterfaceIdiom idiom);

} // namespace ui
