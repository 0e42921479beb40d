/*
 * Resolves image names to files in the main bundle and keeps each loaded image in a process-wide
 * map, which holds a reference until clearCache. Loading by path bypasses the map.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"

#include <map>

namespace ui {

namespace {
std::map<std::string, std::shared_ptr<gfx::Image>>& cache()
{
    static std::map<std::string, std::shared_ptr<gfx::Image>> images;
    return images;
}
} // namespace

std::shared_ptr<gfx::Image> Image::imageNamed(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos)
        return nullptr;
    const auto& bundle = foundation::Bundle::mainBundle();
    std::string path = bundle.pathForResource(name, "");
    // Only a name without a dot gets the second try: "icon" finds icon.png, "icon.v2" does not
    // find icon.v2.png.
    if (path.empty() && name.find('.') == std::string::npos)
        path = bundle.pathForResource(name, "png");
    if (path.empty())
        return nullptr;
    // Keyed by file, so "a" and "a.png" share one image.
    auto it = cache().find(path);
    if (it != cache().end())
        return it->second;
    auto image = gfx::Image::fromFile(path);
    // A failed load is not remembered, so the next call tries the file again.
    if (image)
        cache()[path] = image;
    return image;
}

std::shared_ptr<gfx::Image> Image::imageWithContentsOfFile(const std::string& path)
{
    return gfx::Image::fromFile(path);
}

void Image::clearCache()
{
    cache().clear();
}

} // namespace ui
