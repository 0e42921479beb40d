/*
 * Finds and loads the popover kit's pictures from a bundle nested in the main one. An empty path
 * loads as null, so the path lookup can feed the loader without a check between them.
 */
#include "shell/SGBundle.h"

#include "platform/ui/Image.h"

namespace {
constexpr const char* kBundleName = "SGPopover.bundle";
constexpr const char* kImagesFolder = "Images";
} // namespace

// No destructor runs at exit, so the reference stays valid during static destruction too.
SGBundle& SGBundle::sharedSGBundle()
{
    // A function-local static is made once, under the runtime's lock.
    static SGBundle* shared = new SGBundle();
    return *shared;
}

SGBundle::SGBundle()
    : bundle_(foundation::Bundle::mainBundle().bundlePath() + "/" + kBundleName)
{
}

std::string SGBundle::pathForImageNamed(const std::string& name) const
{
    return bundle_.pathForResource(name, "png", kImagesFolder);
}

std::shared_ptr<gfx::Image> SGBundle::imageAtPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return ui::Image::imageWithContentsOfFile(path);
}
