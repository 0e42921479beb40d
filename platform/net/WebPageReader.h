#pragma once
// Reads what a page shows (title, rendered text, links with their boxes) through a script run in
// a world of its own, so the page's scripts cannot change what is read.

#include "platform/ui/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace net {

struct WebPageContent {
    struct Link {
        std::string URL;
        std::string text;
        std::vector<ui::Rect> rects; // viewport coordinates
    };
    std::string title;
    // One line per line of rendered text, blanks collapsed, empty lines dropped.
    std::string text;
    std::vector<Link> links;
};

// The script whose value `parsePageContent` reads.
const char* pageContentScript();
// The script whose value is the selected text: of the focused text field (never a password
// field), else of the page, in the focused frame when the page may reach it.
const char* selectedTextScript();
// Nothing when `json` is not what the script returns.
std::optional<WebPageContent> parsePageContent(const std::string& json);

} // namespace net
