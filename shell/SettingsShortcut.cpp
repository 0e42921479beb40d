/*
 * Turns key presses and a launch option into calls that open the settings screen. Installing
 * registers one key handler and may queue one opening on the main run loop.
 */
#include "shell/SettingsShortcut.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextField.h"
#include "shell/SettingsViewController.h"

#include <SDL2/SDL.h>

#include <memory>

namespace {

void openSettings()
{
    show_settings_screen();
}

// With no first responder the cast yields null, which counts as not typing.
bool typingInTextField()
{
    return dynamic_cast<ui::TextField*>(ui::Responder::currentFirstResponder()) != nullptr;
}

void handleKey(const SDL_Event& event)
{
    // A held key sends repeats; only the first press counts.
    if (event.type != SDL_KEYDOWN || event.key.repeat)
        return;
    SDL_Keycode key = event.key.keysym.sym;
    bool modified = event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI);
    if (modified)
        return;
    if (key == SDLK_F2 || (key == SDLK_COMMA && !typingInTextField()))
        openSettings();
}

} // namespace

void install_settings_shortcut()
{
    // A second call would otherwise register the handler twice and queue the launch screen again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ui::addEventHandler(handleKey);
    auto screen = foundation::Container::option("open-screen");
    if (screen == "settings")
        foundation::RunLoop::main().post(openSettings);
    else if (screen == "lock")
        // The passcode screen as the lock switch opens it.
        foundation::RunLoop::main().post([] {
            if (auto settings = show_settings_screen()) {
                // The switch is flipped first because switch6changed reads its new position to
                // decide what to do.
                ui::Switch* lock = settings->switchAt(6);
                lock->setOn(!lock->isOn());
                settings->switch6changed();
            }
        });
}
