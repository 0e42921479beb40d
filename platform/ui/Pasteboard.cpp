/*
 * Reads and writes the desktop clipboard's text through SDL, keeping no copy, so string() asks the
 * clipboard afresh on each call.
 */
#include "platform/ui/Pasteboard.h"

#include "platform/foundation/SystemLog.h"

#include <SDL.h>

namespace ui {

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard board;
    return board;
}

std::string Pasteboard::string() const
{
    if (!SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    if (!text)
        return {};
    std::string result = text;
    // SDL allocated this buffer, so it is released with SDL_free once result holds a copy.
    SDL_free(text);
    return result;
}

void Pasteboard::setString(const std::string& text)
{
    if (SDL_SetClipboardText(text.c_str()) != 0)
        foundation::NSLog("Pasteboard: cannot set the clipboard: %s", SDL_GetError());
}

} // namespace ui
