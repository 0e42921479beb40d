#pragma once
// The popover kit's own resource bundle ("SGPopover.bundle" in the application's resources);
// its pictures lie in the sub-folder "Images" as PNG files.

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>

class SGBundle {
public:
    // One instance for the process, made on first use and never freed.
    static SGBundle& sharedSGBundle();

    const foundation::Bundle& bundle() const { return bundle_; }
    // The path of the kit image `name` (without extension); empty when it is missing.
    std::string pathForImageNamed(const std::string& name) const;
    // The kit image at `path` (as pathForImageNamed gives it), or null.
    static std::shared_ptr<gfx::Image> imageAtPath(const std::string& path);

    SGBundle(const SGBundle&) = delete;
    SGBundle& operator=(const SGBundle&) = delete;

private:
    SGBundle();
    foundation::Bundle bundle_;
};
