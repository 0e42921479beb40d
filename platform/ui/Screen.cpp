#include "platform/ui/Screen.h"

namespace ui {

namespace {
UserInterfaceIdiom idiom = UserInterfaceIdiom::Pad;
}

UserInterfaceIdiom currentIdiom() { return idiom; }
void setCurrentIdiom(UserInterfaceIdiom value) { idiom = value; }

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

Size defaultWindowSize(UserInterfaceIdiom idiom)
{
    return idiom == UserInterfaceIdiom::Pad ? Size { 1024, 768 } : Size { 320, 480 };
}

} // namespace ui
