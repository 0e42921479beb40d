#pragma once
// The general pasteboard: the desktop's clipboard (through SDL), holding text.

#include <string>

namespace ui {

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    // The clipboard's text; empty when it holds none.
    std::string string() const;
    void setString(const std::string& text);
};

} // namespace ui
