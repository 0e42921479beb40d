#pragma once
// Draws a slideshow filter with GL ES 2: at a time from 0 (the old picture) to 1 (the new one),
// into the framebuffer bound for a GL layer. The GL objects belong to the context that was
// current when they were made; releaseGL frees them there.

#include "library/SlideshowFilter.h"
#include "platform/graphics/Layer.h"
#include "platform/graphics/ShaderProgram.h"
#include "platform/graphics/Texture.h"

#include <map>
#include <memory>
#include <string>

class SlideshowFilterRenderer {
public:
    SlideshowFilterRenderer() = default;
    // Objects not released by then are left to their context (freeing them with another context
    // current would free that context's objects).
    ~SlideshowFilterRenderer();
    SlideshowFilterRenderer(const SlideshowFilterRenderer&) = delete;
    SlideshowFilterRenderer& operator=(const SlideshowFilterRenderer&) = delete;

    // Draws `filter` at `time` over the whole of `target`, from the picture `from` to `to` (each
    // the view's whole bounds; null draws black). Needs the target's context current. False, with
    // the reason in `error`, when the filter's shaders do not build.
    [[nodiscard]] bool draw(const SlideshowFilter& filter, const std::shared_ptr<gfx::Image>& from,
        const std::shared_ptr<gfx::Image>& to, float time, const gfx::GLTarget& target, std::string* error = nullptr);

    // Frees the GL objects; needs their context current.
    void releaseGL();

private:
    struct Slot {
        std::uint64_t imageId = 0;
        std::shared_ptr<gfx::Texture> texture;
    };
    const gfx::Texture* textureFor(Slot& slot, const std::shared_ptr<gfx::Image>& image);
    gfx::ShaderProgram* programFor(SlideshowFilterKind kind, std::string* error);

    std::map<SlideshowFilterKind, std::unique_ptr<gfx::ShaderProgram>> programs_;
    Slot from_, to_, shading_, mask_, backside_;
    std::shared_ptr<gfx::Texture> black_;
    unsigned quad_ = 0;
};
