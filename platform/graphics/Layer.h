#pragma once
// A node of the composited tree. Geometry works as on the platform: `position` is where the
// anchor point sits in the superlayer's bounds space, `bounds` is the layer's own space, and
// `transform` turns the layer about its anchor point. What a layer shows is, back to front: its
// background colour, its content (drawn by the drawer into a backing store, an image, a texture or
// a GL framebuffer of its own) and its border; then its sublayers in order.
//
// Main thread only. Every change marks the tree changed and tells the change observer (the
// window system, which then draws); the compositor finds what changed on screen by comparing
// each frame with the last.

#include "platform/graphics/Color.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

// Where a content image sits in the bounds.
enum class ContentsGravity { resize, resizeAspect, resizeAspectFill, center, top, bottom, left, right };

// What a GL layer's drawer gets: the framebuffer is bound and the viewport set to the layer's
// pixels in it. A layer of its own framebuffer (`inPlace` false) keeps what was drawn until
// the next draw. An opaque GL layer that is neither turned nor faded is drawn in place, straight
// into the window's framebuffer each time the window redraws where it lies: the drawer then
// covers the whole viewport, and leaves the binding, the viewport and the scissor (which limits
// the draw to what changed) as they are.
struct GLTarget {
    unsigned framebuffer = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    float scale = 1;
    bool inPlace = false;
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    using Drawer = std::function<void(Context&, const Rect& bounds)>;
    using GLDrawer = std::function<void(const GLTarget&)>;

    static std::shared_ptr<Layer> create() { return std::shared_ptr<Layer>(new Layer()); }
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Geometry.
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& r);
    Point position() const { return position_; }
    void setPosition(Point p);
    Point anchorPoint() const { return anchor_; }
    void setAnchorPoint(Point p);
    // The bounding box of the layer in its superlayer's space.
    Rect frame() const;
    // Keeps the transform; sets the size of the bounds and the position that put the layer there.
    void setFrame(const Rect& r);
    const Transform3D& transform() const { return transform_; }
    void setTransform(const Transform3D& t);
    void setAffineTransform(const AffineTransform& t) { setTransform(Transform3D::fromAffine(t)); }
    // Maps a point in this layer's bounds space to the superlayer's bounds space.
    AffineTransform affineTransformToSuperlayer() const;
    // Between the bounds spaces of two layers of one tree (null `other`: the root's space).
    // Perspective is ignored.
    Point convertPointToLayer(Point p, const Layer* other) const;
    Rect convertRectToLayer(const Rect& r, const Layer* other) const;

    // Appearance.
    float opacity() const { return opacity_; }
    void setOpacity(float a);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    // Clips the sublayers (and content) to the bounds.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m);
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& c);
    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float r);
    float borderWidth() const { return borderWidth_; }
    void setBorderWidth(float w);
    Color borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    // A layer that is not double-sided is not drawn when turned away from the viewer.
    bool isDoubleSided() const { return doubleSided_; }
    void setDoubleSided(bool d);
    // The content covers every pixel of the bounds with opaque colour, so nothing under the layer
    // is drawn where it lies (a square background of full alpha counts as such by itself).
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o);
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Tree.
    Layer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void removeFromSuperlayer();
    bool isDescendantOf(const Layer* ancestor) const;

    // Content drawn with cairo, cached until `setNeedsDisplay`.
    void setDrawer(Drawer drawer);
    bool hasDrawer() const { return static_cast<bool>(drawer_); }
    void setNeedsDisplay();
    // Only `rect` (bounds space) of the content changed: the window redraws only there.
    void setNeedsDisplayInRect(const Rect& rect);
    bool needsDisplay() const { return needsDisplay_; }
    // When set (the default), a change of the pixel size of the bounds redraws the content.
    bool needsDisplayOnBoundsChange() const { return redrawOnResize_; }
    void setNeedsDisplayOnBoundsChange(bool v) { redrawOnResize_ = v; }
    // Content from an image or a texture (a snapshot), placed by the gravity.
    const std::shared_ptr<Image>& contents() const { return contents_; }
    void setContents(std::shared_ptr<Image> image);
    const std::shared_ptr<Texture>& contentsTexture() const { return contentsTexture_; }
    void setContentsTexture(std::shared_ptr<Texture> texture);
    ContentsGravity contentsGravity() const { return gravity_; }
    void setContentsGravity(ContentsGravity g);
    // A GL layer: the drawer draws into the layer's own framebuffer, of the bounds' pixel size,
    // when the layer needs display.
    void setGLDrawer(GLDrawer drawer);
    bool isGL() const { return static_cast<bool>(glDrawer_); }

    // Counts every change to any layer; the compositor skips frames in which it did not move.
    static std::uint64_t changeCount() { return changes_; }
    // Called after every change to any layer: the window system schedules a redraw.
    static void setChangeObserver(std::function<void()> observer);
    std::uint64_t uniqueId() const { return id_; }

protected:
    Layer();

private:
    friend class Compositor;
    static void changed();
    void appearanceChanged()
    {
        ++appearance_;
        changed();
    }
    void detach(const Layer* child);

    std::uint64_t id_;
    Rect bounds_;
    Point position_;
    Point anchor_ { 0.5f, 0.5f };
    Transform3D transform_;
    float opacity_ = 1;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    Color background_ = Color::clear();
    float cornerRadius_ = 0;
    float borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool doubleSided_ = true;
    bool opaque_ = false;
    std::string name_;

    Layer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    // Set when sublayers changed order, so the compositor redraws where they lie.
    bool sublayersReordered_ = false;

    Drawer drawer_;
    GLDrawer glDrawer_;
    bool needsDisplay_ = false;
    bool redrawOnResize_ = true;
    std::shared_ptr<Image> contents_;
    std::shared_ptr<Texture> contentsTexture_;
    ContentsGravity gravity_ = ContentsGravity::resize;
    // Bumped on every change of what the layer itself looks like (not its geometry).
    std::uint64_t appearance_ = 1;
    // Bumped when only part of the content changed, and that part since the last frame.
    std::uint64_t partialChanges_ = 0;
    Rect changedRect_;

    static inline std::uint64_t changes_ = 1;
};

} // namespace gfx
