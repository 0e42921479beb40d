#pragma once
// Draws a layer tree with GL ES 2. Each layer's content lives in a texture (re-rendered only when
// the layer needs display), but for opaque GL layers, which draw in place. A frame redraws only
// the rectangles where something changed, drawing only the layers that meet them and are not
// hidden there under an opaque layer. When a clipping layer scrolled (only its bounds' origin
// moved), the pixels of what it holds that still show are moved on the window picture, and only
// what came into view, and what changed otherwise, is drawn; a frame that drew little also draws a
// few backing stores of layers just outside the window, so a scroll finds them ready. The window's picture stays in the target when the target
// keeps its pixels between frames; otherwise it is kept in a framebuffer of our own and copied
// to the target after each frame. The caller makes the GL context current before every call
// (destruction included) and presents the window when render says so.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Layer.h"
#include "platform/graphics/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gfx {

class ShaderProgram;

// What the last call of render did, for tests and benchmarks.
struct FrameStats {
    bool composed = false; // false: nothing changed, the picture was only presented again
    int damageRects = 0;
    std::int64_t damagedPixels = 0;
    int layersDrawn = 0; // draw calls of layer content and backgrounds
    int backingStoresRendered = 0; // drawer or GL drawer calls for what the frame shows
    int backingStoresDrawnAhead = 0; // drawer calls for layers just outside the window
    std::int64_t movedPixels = 0; // kept from the last picture by a scroll, moved into place
    int backingTextures = 0; // textures the backing stores hold after the frame; a shared image's counts once
};

class Compositor {
public:
    // Needs the GL context current. Null, with the reason in `error`, when the shaders do not build.
    static std::unique_ptr<Compositor> create(std::string* error = nullptr);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Composes `root` (its frame in points, `scale` pixels per point) into the window picture in
    // the target framebuffer (0, the window, unless set). True when the target has a new picture
    // to present.
    bool render(Layer& root, int pixelWidth, int pixelHeight, float scale);
    void setTargetFramebuffer(unsigned framebuffer);
    // Whether the target keeps its pixels from one frame to the next (a pbuffer, or a window
    // surface whose buffer is preserved when presented); then frames draw straight into it.
    void setTargetPreserved(bool preserved);
    // What shows where no layer draws.
    void setClearColor(const Color& c);
    // The next frame redraws everything.
    void setNeedsFullRedraw() { fullRedraw_ = true; }
    // Whether any layer changed since the last render; when not, the window may skip the frame.
    bool hasChanges() const { return fullRedraw_ || Layer::changeCount() != lastChangeCount_; }

    // Pixels of the window picture: rows from the top, RGBA (premultiplied; the window is opaque).
    // The rectangle is cut to the window.
    std::vector<std::uint8_t> readPixels(int x, int y, int width, int height) const;
    std::shared_ptr<Image> windowImage() const;

    // `layer` and its sublayers drawn into a texture of its bounds' pixel size (its own position,
    // transform and opacity left out), for transitions. Null for an empty layer.
    std::shared_ptr<Texture> snapshotTexture(Layer& layer, float scale);
    // The same read back into an image.
    std::shared_ptr<Image> snapshot(Layer& layer, float scale);

    const FrameStats& lastFrameStats() const { return stats_; }

private:
    struct Item {
        std::uint64_t id = 0;
        Layer* layer = nullptr; // valid during the frame that made the item only
        Transform3D matrix; // the layer's bounds space to pixels of the target
        Rect bounds;
        Rect box; // pixels covered, cut to the clip
        Rect clip; // pixels
        Rect opaqueBox; // pixels that the item covers with opaque colour
        float alpha = 1;
        std::uint64_t appearance = 0;
        std::uint64_t partialChanges = 0;
        Rect changed; // pixels where only part of the content changed
        bool forced = false;
        bool inPlace = false; // an opaque GL layer drawn straight into the target
    };
    // A layer that cuts its sublayers to its bounds.
    struct Clipper {
        std::uint64_t id = 0;
        Transform3D matrix; // its bounds space to pixels of the target
        Rect bounds;
        Rect clip; // pixels its sublayers are cut to
        std::size_t first = 0; // its sublayers' items are [first, end)
        std::size_t end = 0;
    };
    // What a scroll lets a frame keep of the last picture: its pixels moved by `shift` into `area`.
    struct Reuse {
        Rect area;
        Point shift;
        Rect shown; // every pixel the scroller shows
        std::uint64_t scroller = 0;
        std::size_t first = 0; // the scrolled items, [first, end)
        std::size_t end = 0;
    };
    struct Backing {
        std::weak_ptr<Layer> layer;
        // Cairo content, or the contents image's texture, which every layer showing it shares.
        std::shared_ptr<Texture> texture;
        int width = 0;
        int height = 0;
        float scale = 0;
        std::uint64_t imageId = 0;
        std::unique_ptr<Framebuffer> glTarget; // a GL layer's own framebuffer
    };

    Compositor() = default;
    void collect(Layer& layer, const Transform3D& matrix, float alpha, Rect clip, bool forced, Rect target,
        std::vector<Item>& out, std::vector<Clipper>* clippers = nullptr, float reach = 0);
    // Where the picture changed since the last frame, in pixels; with `reuse`, after the kept
    // pixels were moved.
    std::vector<Rect> damageSince(const std::vector<Item>& items, const std::optional<Reuse>& reuse) const;
    // The scroll of the frame whose moved pixels save the most drawing, if any is worth it.
    std::optional<Reuse> findScroll(const std::vector<Item>& items, const std::vector<Clipper>& clippers) const;
    // The item moved by `shift` pixels and is otherwise drawn as before.
    static bool movedAlong(const Item& before, const Item& now, Point shift);
    // The scroller's own item: its bounds' origin moved, and its picture stayed.
    static bool stayedWithItsBounds(const Item& before, const Item& now, Point shift);
    // Within the bound framebuffer: the pixels of `to` moved back by `shift` go to `to`, through a
    // texture made for copies.
    void moveKeptPixels(Texture& through, const Rect& to, Point shift, int targetWidth, int targetHeight);
    // Readies the software GL for moves in the bound framebuffer, of this size.
    void prepareMoves(int targetWidth, int targetHeight);
    void updateBackings(const std::vector<Item>& items, float scale);
    // Brings one layer's backing store up to date; true when a drawer ran.
    bool updateBacking(Layer& layer, bool inPlace, float scale);
    // A layer outside the window whose cairo backing store is missing or stale.
    bool drawsAhead(const Layer& layer) const;
    // Draws a few backing stores of layers near the window, nearest first, when the frame drew few.
    void drawAhead(Layer& root, const Transform3D& matrix, const std::vector<Item>& items, float scale);
    // Lowers the pixel size of a drawn backing store that would be far larger than the window.
    void limitBackingStore(int& width, int& height) const;
    void renderBackingStore(Layer& layer, Backing& backing, int width, int height);
    // The texture of an image, uploaded once for all the layers that show it.
    std::shared_ptr<Texture> imageTexture(const Image& image);
    // Lets go of what no layer of the tree under `root` needs: the backing stores of layers that
    // are gone, or that left the tree (a cell kept for reuse draws anew when it shows again).
    void releaseUnusedBackings(const Layer& root);
    void compose(const std::vector<Item>& items, const Rect& area, unsigned framebuffer, int targetWidth,
        int targetHeight, int depth);
    void drawItem(const Item& item, const Rect& scissor, unsigned framebuffer, int targetWidth, int targetHeight);
    void drawInPlace(const Item& item, unsigned framebuffer, int targetWidth, int targetHeight);
    void prepareState();
    void blit();

    std::unique_ptr<ShaderProgram> solid_;
    std::unique_ptr<ShaderProgram> textured_;
    unsigned quad_ = 0;
    std::unique_ptr<Framebuffer> window_; // the window picture, unless the target keeps it
    unsigned target_ = 0;
    bool targetPreserved_ = false;
    int width_ = 0; // of the window picture, in pixels
    int height_ = 0;
    Color clearColor_ = Color::black();
    float scale_ = 0;
    bool fullRedraw_ = true;
    std::uint64_t lastChangeCount_ = 0;
    std::vector<Item> previous_;
    std::unordered_map<std::uint64_t, Clipper> previousClippers_;
    std::unordered_map<std::uint64_t, std::size_t> previousAt_; // item id to its index in previous_
    // The pixels a scroll moves, on their way; of the target's size and format, made on the first scroll.
    std::shared_ptr<Texture> kept_;
    bool movesPrepared_ = false;
    std::unordered_map<std::uint64_t, Backing> backings_;
    std::unordered_map<std::uint64_t, std::weak_ptr<Texture>> imageTextures_; // by image id
    FrameStats stats_;
};

} // namespace gfx
