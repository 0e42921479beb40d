#pragma once
// Images by name from the application bundle, cached as the platform caches them.

#include "platform/graphics/Image.h"

#include <memory>
#include <string>

namespace ui {

class Image {
public:
    // "name.png" (or "name", trying ".png") in the main bundle; null when there is none.
    static std::shared_ptr<gfx::Image> imageNamed(const std::string& name);
    static std::shared_ptr<gfx::Image> imageWithContentsOfFile(const std::string& path);
    static void clearCache();
};

} // namespace ui
