/*
 * Draws a tree of layers with GL, redrawing only the parts that changed since the last frame.
 * render() flattens the tree into a back-to-front list of items, brings their textures up to date,
 * compares the list with the previous one to find the damaged rectangles, and composes each of
 * these. A scroll may reuse pixels already drawn by moving them through a texture. Unless the
 * target is preserved, the picture is kept in a framebuffer of its own and copied to the target.
 * Rectangles are in pixels with y down, so each scissor or viewport is flipped against the
 * target's height.
 */
#include "platform/graphics/Compositor.h"

#include "platform/graphics/ShaderProgram.h"

#include <GLES2/gl2.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace gfx {

namespace {

// Backing stores larger than this are drawn at a lower resolution rather than refused.
constexpr int maxTextureSide = 4096;
// The pixels a backing store may hold however small the window (see limitBackingStore).
constexpr std::int64_t minBackingStoreBudget = 1024 * 768;
// More damage rectangles than this are drawn as their union.
constexpr std::size_t maxDamageRects = 8;
// How many times a damaged rectangle may be cut around an opaque layer over part of it.
constexpr int maxSplitDepth = 2;
// Layers fainter than this are not drawn, nor their sublayers.
constexpr float invisibleAlpha = 0.002f;
// Backing stores of layers just outside the window drawn per frame, so content about to scroll in
// is ready and a frame never draws a whole new row at once.
constexpr int aheadPerFrame = 4;

// The quad's corners run from 0 to 1. u_rect stretches them over a rectangle in the layer's own
// space and u_uv does the same within the texture, so a negative height in u_uv turns the picture
// upside down.
const char* vertexSource = R"(
attribute vec2 a_position;
uniform mat4 u_matrix;
uniform vec4 u_rect;
uniform vec4 u_uv;
varying vec2 v_uv;
void main() {
    vec2 p = u_rect.xy + a_position * u_rect.zw;
    v_uv = u_uv.xy + a_position * u_uv.zw;
    gl_Position = u_matrix * vec4(p, 0.0, 1.0);
}
)";

// The colour must arrive premultiplied, as the blend function set in prepareState expects.
const char* solidSource = R"(
precision mediump float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
)";

// Texels are premultiplied, so fading multiplies all four components by u_alpha. With u_bgra at 1
// red and blue change places, for pixels stored in cairo's byte order on little-endian machines.
const char* texturedSource = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform float u_alpha;
uniform float u_bgra;
varying vec2 v_uv;
void main() {
    vec4 c = texture2D(u_texture, v_uv);
    gl_FragColor = mix(c, c.bgra, u_bgra) * u_alpha;
}
)";

// Pixels of a target (y down) to clip space; z is dropped so turned layers are never cut by depth.
Transform3D pixelsToClip(int width, int height)
{
    Transform3D t;
    // GL reads each m[i] as a column, so m[3] holds the translation. In a target of 200 by 100,
    // the pixel (50, 25) becomes x = 50 * 2 / 200 - 1 = -0.5 and y = 1 - 25 * 2 / 100 = 0.5.
    t.m[0] = { 2.0f / width, 0, 0, 0 };
    t.m[1] = { 0, -2.0f / height, 0, 0 };
    t.m[2] = { 0, 0, 0, 0 };
    t.m[3] = { -1, 1, 0, 1 };
    return t;
}

// The layer's bounds space to its superlayer's bounds space.
Transform3D layerToSuperlayer(const Layer& l)
{
    // concat applies the left matrix first: the anchor point goes to the origin, the transform
    // turns the layer about it, and the result moves to the position. Bounds of 100 by 50 with the
    // anchor at (0.5, 0.5) and the position (200, 100) put the top-left corner at (150, 75).
    Rect b = l.bounds();
    Point a = l.anchorPoint();
    return Transform3D::translation(-b.x() - a.x * b.width(), -b.y() - a.y * b.height())
        .concat(l.transform())
        .concat(Transform3D::translation(l.position().x, l.position().y));
}

// A layer that fails this gets no item of its own, though collect still walks its sublayers.
bool drawsSomething(const Layer& l)
{
    return !l.backgroundColor().isClear() || l.hasDrawer() || l.contents() || l.contentsTexture() || l.isGL()
        || l.borderWidth() > 0;
}

// Content that needs a cairo backing store (a rounded background is drawn there too).
bool needsBackingStore(const Layer& l)
{
    // A layer with only an image is left out: it draws straight from the texture shared by users
    // of that image. A border or a rounded background brings the image into the backing store
    // instead.
    return l.hasDrawer() || l.borderWidth() > 0 || (l.cornerRadius() > 0 && !l.backgroundColor().isClear());
}

// A square background is a solid quad beneath whatever content the layer has, so changing it
// never redraws the backing store.
bool drawsSolidBackground(const Layer& l)
{
    return !l.backgroundColor().isClear() && l.cornerRadius() <= 0;
}

Rect roundOut(const Rect& r)
{
    return r.integral();
}

// Whether the layer's own pixels are all opaque over its bounds.
bool coversBounds(const Layer& l)
{
    // isOpaque() is taken at its word. A rounded background never counts, because its corners let
    // through what lies beneath.
    return l.isOpaque() || (drawsSolidBackground(l) && l.backgroundColor().alpha >= 1);
}

// Rounds the edges and not the size, so that neighbours sharing an edge still meet: spans 0 to
// 10.4 and 10.4 to 20 become 0 to 10 and 10 to 20.
Rect roundNearest(const Rect& r)
{
    float x0 = std::round(r.minX()), y0 = std::round(r.minY()), x1 = std::round(r.maxX()), y1 = std::round(r.maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

float pixelArea(const Rect& r)
{
    return r.width() * r.height();
}

std::vector<Rect> mergeDamage(std::vector<Rect> rects)
{
    // Many changes at once (a scroll, a rotation) cover most of the window anyway; merging them
    // pairwise would cost more than drawing their union.
    if (rects.size() > 4 * maxDamageRects) {
        Rect all;
        for (auto& r : rects)
            all = all.unionWith(r);
        return { all };
    }
    // The search starts over after each merge, since the larger rectangle may now reach one it
    // missed before. It ends because each merge shortens the list.
    bool merged = true;
    while (merged && rects.size() > 1) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The union may be up to a quarter larger than the two areas together. Two 10 by
                // 10 squares side by side with a gap of 2 make 220 against 250 and merge; with a
                // gap of 6 they make 260 and stay apart.
                Rect u = rects[i].unionWith(rects[j]);
                float sum = rects[i].width() * rects[i].height() + rects[j].width() * rects[j].height();
                // Overlapping or close rectangles are cheaper drawn once.
                if (rects[i].intersects(rects[j]) || u.width() * u.height() <= sum * 1.25f) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
    }
    if (rects.size() > maxDamageRects) {
        Rect all;
        for (auto& r : rects)
            all = all.unionWith(r);
        rects = { all };
    }
    return rects;
}

// Where a content image of `size` goes in `bounds`.
Rect gravityRect(ContentsGravity g, const Rect& bounds, Size size)
{
    if (size.width <= 0 || size.height <= 0)
        return bounds;
    float w = size.width, h = size.height;
    switch (g) {
    case ContentsGravity::resize:
        return bounds;
    case ContentsGravity::resizeAspect:
    case ContentsGravity::resizeAspectFill: {
        // An image of 200 by 100 in bounds of 100 by 100 gives sx = 0.5 and sy = 1. Aspect takes
        // the smaller and draws 100 by 50 inside; aspect fill takes the larger and draws 200 by
        // 100, reaching 50 past either side.
        float sx = bounds.width() / w, sy = bounds.height() / h;
        float s = g == ContentsGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        w *= s;
        h *= s;
        return { bounds.midX() - w / 2, bounds.midY() - h / 2, w, h };
    }
    case ContentsGravity::center:
        return { bounds.midX() - w / 2, bounds.midY() - h / 2, w, h };
    case ContentsGravity::top:
        return { bounds.midX() - w / 2, bounds.minY(), w, h };
    case ContentsGravity::bottom:
        return { bounds.midX() - w / 2, bounds.maxY() - h, w, h };
    case ContentsGravity::left:
        return { bounds.minX(), bounds.midY() - h / 2, w, h };
    case ContentsGravity::right:
        return { bounds.maxX() - w, bounds.midY() - h / 2, w, h };
    }
    return bounds;
}

// The bounding box of `r` through `matrix` in pixels, and its signed area (negative when turned
// away); nothing when part of it lies behind the viewer.
std::optional<Rect> project(const Transform3D& matrix, const Rect& r, float* signedArea)
{
    Point corners[4]
        = { { r.minX(), r.minY() }, { r.maxX(), r.minY() }, { r.maxX(), r.maxY() }, { r.minX(), r.maxY() } };
    Point p[4];
    for (int i = 0; i < 4; ++i) {
        auto h = matrix.applyHomogeneous(corners[i]);
        // A corner with w near or below zero lies at or behind the eye, where the division would
        // blow up or mirror it. signedArea is then left unwritten, so a caller must look at the
        // result first.
        if (h[3] <= 1e-6f)
            return std::nullopt;
        p[i] = { h[0] / h[3], h[1] / h[3] };
    }
    float x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0, area = 0;
    for (int i = 0; i < 4; ++i) {
        const Point& q = p[(i + 1) % 4];
        // Summed over the corners this is twice the area; collect uses only its sign. The corners
        // go clockwise on screen, so an unturned unit square gives 2 and a mirrored one -2.
        area += p[i].x * q.y - q.x * p[i].y;
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    if (signedArea)
        *signedArea = area;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Where the layer's content image or texture goes, in its bounds space.
Rect contentRect(const Layer& l, float scale)
{
    // These layers fill their bounds even when they also have an image, because renderBackingStore
    // has already placed the image by its gravity. Testing contents() first would apply the
    // gravity twice.
    if (l.isGL() || needsBackingStore(l))
        return l.bounds();
    if (l.contents())
        return gravityRect(l.contentsGravity(), l.bounds(), l.contents()->size());
    if (l.contentsTexture())
        return gravityRect(l.contentsGravity(), l.bounds(),
            Size { l.contentsTexture()->width() / scale, l.contentsTexture()->height() / scale });
    return l.bounds();
}

std::vector<std::uint8_t> readFramebuffer(
    unsigned framebuffer, int fbWidth, int fbHeight, int x, int y, int width, int height)
{
    // The request is cut to the framebuffer, so the result may hold fewer pixels than asked for,
    // or none. Callers that need the full width and height must ask for a rectangle inside it.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(fbWidth, x + width), y1 = std::min(fbHeight, y + height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    int w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * h * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts rows from the bottom, so the rectangle's lower edge y1 becomes fbHeight - y1. The
    // rows also arrive bottom first and are reversed below.
    glReadPixels(x0, fbHeight - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
    std::vector<std::uint8_t> out(bottomUp.size());
    std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int r = 0; r < h; ++r)
        std::memcpy(out.data() + r * row, bottomUp.data() + (h - 1 - r) * row, row);
    return out;
}

} // namespace

std::unique_ptr<Compositor> Compositor::create(std::string* error)
{
    std::unique_ptr<Compositor> c(new Compositor());
    c->solid_ = ShaderProgram::create(vertexSource, solidSource, error);
    c->textured_ = ShaderProgram::create(vertexSource, texturedSource, error);
    if (!c->solid_ || !c->textured_)
        return nullptr;
    // Corners in the order a triangle strip needs: top-left, top-right, bottom-left, bottom-right.
    // One buffer serves every quad, since the shaders' u_rect places it.
    const float quad[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    glGenBuffers(1, &c->quad_);
    glBindBuffer(GL_ARRAY_BUFFER, c->quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return c;
}

Compositor::~Compositor()
{
    if (quad_)
        glDeleteBuffers(1, &quad_);
}

void Compositor::setClearColor(const Color& c)
{
    if (c == clearColor_)
        return;
    clearColor_ = c;
    // The clear colour shows wherever no layer covers it, which comparing layers would not reveal.
    fullRedraw_ = true;
}

void Compositor::setTargetFramebuffer(unsigned framebuffer)
{
    if (framebuffer == target_)
        return;
    target_ = framebuffer;
    // Another framebuffer may have other components to copy.
    kept_.reset();
    movesPrepared_ = false;
}

void Compositor::setTargetPreserved(bool preserved)
{
    if (preserved == targetPreserved_)
        return;
    targetPreserved_ = preserved;
    // The last picture lives either in window_ or in the target, depending on this setting. After
    // a switch the new place does not hold it, so what was kept is dropped and the next frame is
    // drawn whole.
    window_.reset();
    kept_.reset();
    movesPrepared_ = false;
    fullRedraw_ = true;
}

// Sets the GL state that the drawing methods rely on, and has to run again after a layer's GL
// drawer, which may change any of it. It leaves the framebuffer, the viewport and the scissor test
// alone: callers restore those themselves.
void Compositor::prepareState()
{
    GLint attributes = 8;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    // A GL drawer may have left arrays enabled that point at memory of its own.
    for (int i = 1; i < attributes; ++i)
        glDisableVertexAttribArray(i);
    glBindBuffer(GL_ARRAY_BUFFER, quad_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    // Source colours are premultiplied, so they are added as they are and only the destination is
    // scaled by the remaining alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Appends a layer before its sublayers, so the list runs from back to front, an order compose
// depends on. Opacity multiplies on the way down: a layer at 0.5 inside another at 0.5 is drawn at
// 0.25. The clip is a copy, so narrowing it for one branch leaves the siblings' clip untouched.
void Compositor::collect(Layer& layer, const Transform3D& matrix, float alpha, Rect clip, bool forced, Rect target,
    std::vector<Item>& out, std::vector<Clipper>* clippers, float reach)
{
    Rect b = layer.bounds();
    float area = 0;
    std::optional<Rect> box = project(matrix, b, &area);
    // Turned away: a one-sided layer and what it holds are not seen.
    if (box && !layer.isDoubleSided() && area < 0)
        return;
    // Behind the viewer the picture is unbounded: the clip bounds it.
    Rect boundsBox = box ? *box : clip;

    Rect ownClip = clip;
    if (layer.masksToBounds()) {
        // A turned clip is approximated by its bounding box.
        Rect mask = matrix.isAxisAligned() ? matrix.affine().apply(b) : boundsBox;
        // reach is zero for a frame; drawAhead passes a distance to widen each mask and so find
        // layers that a scroll is about to bring in.
        ownClip = clip.intersection(mask.insetBy(-reach, -reach));
    }

    if (drawsSomething(layer) && !ownClip.isEmpty()) {
        // Content placed by gravity may reach past the bounds.
        Rect drawnBox = boundsBox;
        Rect content = contentRect(layer, scale_);
        if (content != b) {
            std::optional<Rect> c = project(matrix, content, nullptr);
            drawnBox = c ? drawnBox.unionWith(*c) : clip;
        }
        Item item;
        item.id = layer.uniqueId();
        item.layer = &layer;
        item.matrix = matrix;
        item.bounds = b;
        item.clip = ownClip;
        // The pixels the item may touch, rounded outwards and kept within the target. An item with
        // an empty box is not added.
        item.box = roundOut(drawnBox).intersection(roundOut(ownClip)).intersection(target);
        item.alpha = alpha;
        item.appearance = layer.appearance_;
        item.partialChanges = layer.partialChanges_;
        if (!layer.changedRect_.isEmpty())
            if (std::optional<Rect> c = project(matrix, layer.changedRect_, nullptr))
                item.changed = roundOut(*c).intersection(item.box);
        item.forced = forced;
        bool aligned = matrix.isAxisAligned();
        // The opaque area is rounded inwards, unlike the box: an edge pixel that is only partly
        // covered still shows what lies beneath, so compose must not skip the layers under it.
        // Turned or faded layers keep the empty default.
        if (aligned && alpha >= 1 && coversBounds(layer))
            item.opaqueBox
                = matrix.affine().apply(b).integralInside().intersection(ownClip.integralInside()).intersection(target);
        // A mirrored picture would need a turned viewport: it goes through a framebuffer.
        item.inPlace
            = layer.isGL() && layer.isOpaque() && aligned && alpha >= 1 && matrix.m[0][0] > 0 && matrix.m[1][1] > 0;
        if (!item.box.isEmpty())
            out.push_back(item);
    }

    if (layer.masksToBounds()) {
        clip = ownClip;
        if (clip.isEmpty())
            return;
    }
    // Marks where the sublayers' items start. The layer's own item is already in the list and is
    // not part of the range that its clipper records.
    const std::size_t first = out.size();
    // New sibling order changes the picture without changing any single layer, so the flag is
    // handed down to the whole subtree.
    bool forceChildren = forced || layer.sublayersReordered_;
    for (const auto& child : layer.sublayers()) {
        if (child->isHidden())
            continue;
        // Skipping a faint layer skips its subtree too, since opacity can only multiply further
        // down.
        float a = alpha * child->opacity();
        if (a <= invisibleAlpha)
            continue;
        collect(*child, layerToSuperlayer(*child).concat(matrix), a, clip, forceChildren, target, out, clippers, reach);
    }
    if (clippers && layer.masksToBounds())
        clippers->push_back({ layer.uniqueId(), matrix, b, clip, first, out.size() });
}

// Draws in a fixed order: rounded background, image, the drawer's content, then the border on top.
// A square background is absent here because drawItem draws it as a quad beneath the texture.
void Compositor::renderBackingStore(Layer& layer, Backing& backing, int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    Rect b = layer.bounds();
    // The scale comes from the size given and not from scale_, so a store made smaller by
    // limitBackingStore still holds the whole content at a lower resolution.
    cairo_scale(cr, width / b.width(), height / b.height());
    cairo_translate(cr, -b.x(), -b.y());
    {
        // The block ends the Context before the cairo_t it draws with is destroyed.
        Context ctx(cr, scale_);
        float radius = layer.cornerRadius();
        if (radius > 0 && !layer.backgroundColor().isClear()) {
            ctx.setFillColor(layer.backgroundColor());
            ctx.beginPath();
            ctx.addRoundedRect(b, radius);
            ctx.fillPath();
        }
        if (layer.contents()) {
            // The picture sits on the rounded background, inside the rounded edge when masked.
            ctx.saveGState();
            if (layer.masksToBounds()) {
                ctx.beginPath();
                ctx.addRoundedRect(b, radius);
                ctx.clip();
            }
            ctx.drawImage(*layer.contents(), gravityRect(layer.contentsGravity(), b, layer.contents()->size()));
            ctx.restoreGState();
        }
        if (layer.hasDrawer()) {
            ctx.saveGState();
            if (layer.masksToBounds()) {
                ctx.beginPath();
                ctx.addRoundedRect(b, radius);
                ctx.clip();
            }
            layer.drawer_(ctx, b);
            ctx.restoreGState();
        }
        if (layer.borderWidth() > 0) {
            // A stroke straddles its path, so the path is inset by half the width to keep the
            // border within the bounds. A border of 2 on a radius of 8 follows a path inset by 1
            // with a radius of 7.
            float w = layer.borderWidth();
            ctx.setStrokeColor(layer.borderColor());
            ctx.setLineWidth(w);
            ctx.beginPath();
            ctx.addRoundedRect(b.insetBy(w / 2, w / 2), std::max(0.0f, radius - w / 2));
            ctx.strokePath();
        }
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels of a surface are read directly.
    cairo_surface_flush(s);
    // An image's texture is shared with other layers: the layer's own content gets one of its own.
    if (!backing.texture || backing.imageId != 0)
        backing.texture = Texture::create(width, height);
    if (backing.texture)
        backing.texture->upload(cairo_image_surface_get_data(s), width, height, true);
    cairo_surface_destroy(s);
    // Zero marks the texture as the layer's own; any other value names the image it is shared
    // with.
    backing.imageId = 0;
}

void Compositor::limitBackingStore(int& width, int& height) const
{
    // Content far larger than the window (the background of a grid thousands of rows tall) shows a
    // window at a time; drawn whole it would hold tens of megabytes. Beyond a window's worth of
    // pixels its longer side is drawn at a lower resolution.
    const std::int64_t budget = std::max<std::int64_t>(std::int64_t(width_) * height_, minBackingStoreBudget);
    if (std::int64_t(width) * height <= budget)
        return;
    // In a window of 1000 by 1000 the budget is 1,000,000 pixels, so a store of 500 by 4000
    // becomes 500 by 2000. The shorter side keeps its full resolution.
    if (height >= width)
        height = static_cast<int>(std::max<std::int64_t>(1, budget / width));
    else
        width = static_cast<int>(std::max<std::int64_t>(1, budget / height));
}

void Compositor::updateBackings(const std::vector<Item>& items, float scale)
{
    for (const Item& item : items)
        if (updateBacking(*item.layer, item.inPlace, scale))
            ++stats_.backingStoresRendered;
}

// Brings the texture behind one layer up to date and tells whether a drawer or cairo had to run;
// uploading an image does not count. The kinds are tested in the same order as in drawItem, which
// must find its texture where this put it.
bool Compositor::updateBacking(Layer& l, bool inPlace, float scale)
{
    Backing& backing = backings_[l.uniqueId()];
    // The weak pointer lets releaseUnusedBackings notice a layer that is gone without keeping it
    // alive.
    if (backing.layer.expired())
        backing.layer = l.weak_from_this();
    // The small subtraction absorbs rounding errors: 100.004 pixels need 100 and not 101. The
    // clamp keeps at least one pixel and at most maxTextureSide.
    int width = std::clamp(static_cast<int>(std::ceil(l.bounds().width() * scale - 0.01f)), 1, maxTextureSide);
    int height = std::clamp(static_cast<int>(std::ceil(l.bounds().height() * scale - 0.01f)), 1, maxTextureSide);
    if (needsBackingStore(l))
        limitBackingStore(width, height);
    bool resized = width != backing.width || height != backing.height || scale != backing.scale;
    bool drew = false;

    if (inPlace) {
        // Drawn during the frame, straight into the target.
        backing.glTarget.reset();
    } else if (l.isGL()) {
        if (!backing.glTarget || resized) {
            backing.glTarget = Framebuffer::create(width, height);
            // A new framebuffer holds no picture yet, so the drawer has to run even if the layer
            // did not ask for it.
            l.needsDisplay_ = true;
        }
        if (backing.glTarget && l.needsDisplay_) {
            backing.glTarget->bind();
            l.glDrawer_(GLTarget { backing.glTarget->id(), width, height, scale });
            drew = true;
            // The drawer may have changed the state that the following quads need.
            prepareState();
        }
    } else if (needsBackingStore(l)) {
        // A non-zero imageId means the texture belongs to a shared image and must not be drawn
        // over. A layer that only changed size keeps its old picture, stretched over the new
        // bounds, unless redrawOnResize_ asks for a new one.
        if (l.needsDisplay_ || !backing.texture || backing.imageId != 0 || (resized && l.redrawOnResize_)) {
            renderBackingStore(l, backing, width, height);
            drew = true;
        }
    } else if (l.contents()) {
        const Image& image = *l.contents();
        if (!backing.texture || backing.imageId != image.uniqueId()) {
            backing.texture = imageTexture(image);
            backing.imageId = image.uniqueId();
        }
    }
    // Remembered even when nothing was drawn, so a resize counts once and not again on each later
    // frame.
    backing.width = width;
    backing.height = height;
    backing.scale = scale;
    l.needsDisplay_ = false;
    return drew;
}

bool Compositor::drawsAhead(const Layer& l) const
{
    if (l.isGL() || !needsBackingStore(l))
        return false;
    auto it = backings_.find(l.uniqueId());
    // Only a missing or outdated picture counts. A mere change of size is left until the layer is
    // shown.
    return it == backings_.end() || !it->second.texture || it->second.imageId != 0 || l.needsDisplay_;
}

void Compositor::drawAhead(Layer& root, const Transform3D& matrix, const std::vector<Item>& items, float scale)
{
    // Shares one allowance with the visible layers: a frame that had to render 3 stores draws 1
    // ahead, and a frame that rendered 4 or more draws none.
    int budget = aheadPerFrame - stats_.backingStoresRendered;
    if (budget <= 0)
        return;
    // Half a window beyond each edge, through every clipping layer: what a scroll brings next.
    float reach = std::max(width_, height_) / 2.0f;
    // A negative inset widens the rectangle. It serves as clip and target alike, or collect would
    // cut the items back to the window.
    Rect around = Rect(0, 0, float(width_), float(height_)).insetBy(-reach, -reach);
    std::vector<Item> near;
    collect(root, matrix, root.opacity(), around, false, around, near, nullptr, reach);
    std::unordered_set<std::uint64_t> shown;
    for (const Item& item : items)
        shown.insert(item.id);
    std::vector<const Item*> waiting;
    for (const Item& item : near)
        if (!shown.contains(item.id) && drawsAhead(*item.layer))
            waiting.push_back(&item);
    // The nearest first: they show first.
    Rect window(0, 0, float(width_), float(height_));
    // Adds the horizontal and vertical gaps to the window: a box 10 to the right and 30 below is
    // 40 away, and one touching the window is 0 away.
    auto distance = [&](const Item* item) {
        const Rect& b = item->box;
        float dx = std::max({ 0.0f, window.x() - b.maxX(), b.x() - window.maxX() });
        float dy = std::max({ 0.0f, window.y() - b.maxY(), b.y() - window.maxY() });
        return dx + dy;
    };
    // Being stable, the sort keeps layers at equal distance in tree order.
    std::stable_sort(
        waiting.begin(), waiting.end(), [&](const Item* a, const Item* b) { return distance(a) < distance(b); });
    for (const Item* item : waiting) {
        if (budget-- <= 0)
            break;
        updateBacking(*item->layer, false, scale);
        ++stats_.backingStoresDrawnAhead;
    }
}

std::shared_ptr<Texture> Compositor::imageTexture(const Image& image)
{
    // The cache holds weak pointers, so a texture lives as long as a backing uses it, and layers
    // showing the same image share one upload. If a texture cannot be made the entry stays empty
    // and the next call tries again.
    std::weak_ptr<Texture>& cached = imageTextures_[image.uniqueId()];
    if (auto texture = cached.lock())
        return texture;
    cairo_surface_t* s = image.surface();
    cairo_surface_flush(s);
    auto texture = Texture::create(image.pixelWidth(), image.pixelHeight());
    if (texture)
        texture->upload(cairo_image_surface_get_data(s), image.pixelWidth(), image.pixelHeight(), true);
    cached = texture;
    return texture;
}

// Keeps the stores of layers still in the tree, even those hidden or scrolled away. It must run
// after render has refilled previousAt_, whose lookup spares shown layers the walk up through
// their ancestors.
void Compositor::releaseUnusedBackings(const Layer& root)
{
    for (auto it = backings_.begin(); it != backings_.end();) {
        auto layer = it->second.layer.lock();
        bool inTree
            = layer && (previousAt_.contains(it->first) || layer.get() == &root || layer->isDescendantOf(&root));
        it = inTree ? std::next(it) : backings_.erase(it);
    }
    // Comes after the backings are dropped, so textures that only they held have expired by now.
    std::erase_if(imageTextures_, [](const auto& entry) { return entry.second.expired(); });
    // A set of pointers counts a texture shared by several layers once.
    std::unordered_set<const Texture*> held;
    for (const auto& [id, backing] : backings_)
        if (backing.texture)
            held.insert(backing.texture.get());
    stats_.backingTextures = static_cast<int>(held.size());
}

void Compositor::drawInPlace(const Item& item, unsigned framebuffer, int targetWidth, int targetHeight)
{
    Rect r = roundNearest(item.matrix.affine().apply(item.bounds));
    if (r.isEmpty())
        return;
    // The viewport maps the drawer's whole output onto the layer's rectangle, while the scissor
    // set by drawItem still confines it to the damaged part.
    glViewport(int(r.x()), targetHeight - int(r.maxY()), int(r.width()), int(r.height()));
    item.layer->glDrawer_(GLTarget { framebuffer, int(r.width()), int(r.height()), scale_, true });
    ++stats_.layersDrawn;
    ++stats_.backingStoresRendered;
    prepareState();
    // The drawer may have bound another framebuffer or switched the scissor test off, and
    // prepareState restores neither. Without these lines the items above would land in the wrong
    // place.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, targetWidth, targetHeight);
    glEnable(GL_SCISSOR_TEST);
}

void Compositor::compose(const std::vector<Item>& items, const Rect& area, unsigned framebuffer, int targetWidth,
    int targetHeight, int depth)
{
    // The topmost layer that covers the whole rectangle with opaque colour hides all under it. One
    // that covers a good part of it (a screen sliding over another) does so there, and the rest is
    // composed on its own.
    std::size_t first = items.size();
    Rect covered;
    // Searches from the top down. A layer opaque over the right 40 of a 100 by 100 area covers
    // 4000, at least a quarter, so that strip is composed from this layer upwards and the left 60
    // separately. At maxSplitDepth only full cover counts, which ends the recursion.
    for (; first > 0; --first) {
        covered = items[first - 1].opaqueBox.intersection(area);
        if (covered == area
            || (depth < maxSplitDepth && !covered.isEmpty() && pixelArea(covered) * 4 >= pixelArea(area)))
            break;
    }
    const Rect& drawn = first == 0 ? area : covered;
    glScissor(int(drawn.x()), targetHeight - int(drawn.maxY()), int(drawn.width()), int(drawn.height()));
    // No layer hides the background, so the area starts from the clear colour, premultiplied like
    // all else. glClear obeys the scissor and leaves the rest of the picture alone.
    if (first == 0) {
        glClearColor(clearColor_.red * clearColor_.alpha, clearColor_.green * clearColor_.alpha,
            clearColor_.blue * clearColor_.alpha, clearColor_.alpha);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // The loop stops with first one past the covering layer. Stepping back makes that layer
        // the first one drawn.
        --first;
    }
    for (std::size_t i = first; i < items.size(); ++i)
        if (items[i].box.intersects(drawn))
            drawItem(items[i], drawn, framebuffer, targetWidth, targetHeight);
    if (drawn != area)
        for (const Rect& rest : area.subtracting(drawn))
            compose(items, rest, framebuffer, targetWidth, targetHeight, depth + 1);
}

void Compositor::drawItem(
    const Item& item, const Rect& scissor, unsigned framebuffer, int targetWidth, int targetHeight)
{
    // A scissor takes whole pixels only, so the clip is rounded. The box is widened by one pixel
    // so that it trims the area without cutting the item's own edge.
    Rect s = roundNearest(scissor.intersection(item.clip)).intersection(item.box.insetBy(-1, -1));
    if (s.isEmpty())
        return;
    glScissor(int(s.x()), targetHeight - int(s.maxY()), int(s.width()), int(s.height()));
    Layer& l = *item.layer;
    Transform3D mvp = item.matrix.concat(pixelsToClip(targetWidth, targetHeight));
    const Rect& b = item.bounds;

    if (drawsSolidBackground(l)) {
        solid_->use();
        glUniformMatrix4fv(solid_->uniform("u_matrix"), 1, GL_FALSE, &mvp.m[0][0]);
        glUniform4f(solid_->uniform("u_rect"), b.x(), b.y(), b.width(), b.height());
        glUniform4f(solid_->uniform("u_uv"), 0, 0, 1, 1);
        Color c = l.backgroundColor();
        // Layer opacity and colour alpha multiply into the premultiplied colour: full red with
        // alpha 0.5 in a layer at 0.5 gives (0.25, 0, 0, 0.25).
        float a = c.alpha * item.alpha;
        glUniform4f(solid_->uniform("u_color"), c.red * a, c.green * a, c.blue * a, a);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++stats_.layersDrawn;
    }

    if (item.inPlace) {
        drawInPlace(item, framebuffer, targetWidth, targetHeight);
        return;
    }
    auto it = backings_.find(item.id);
    const Texture* texture = nullptr;
    Rect rect = contentRect(l, scale_);
    // Follows the same order of kinds as updateBacking. An item without a backing or a texture
    // draws no more than its background.
    if (l.isGL()) {
        if (it != backings_.end() && it->second.glTarget)
            texture = it->second.glTarget->texture().get();
    } else if (needsBackingStore(l) || l.contents()) {
        if (it != backings_.end())
            texture = it->second.texture.get();
    } else if (l.contentsTexture()) {
        texture = l.contentsTexture().get();
    }
    if (!texture)
        return;
    textured_->use();
    glBindTexture(GL_TEXTURE_2D, texture->id());
    glUniform1i(textured_->uniform("u_texture"), 0);
    glUniformMatrix4fv(textured_->uniform("u_matrix"), 1, GL_FALSE, &mvp.m[0][0]);
    glUniform4f(textured_->uniform("u_rect"), rect.x(), rect.y(), rect.width(), rect.height());
    // A texture whose first row is at the bottom is read from v = 1 down to 0, so it appears
    // upright in a space with y down.
    if (texture->bottomUp())
        glUniform4f(textured_->uniform("u_uv"), 0, 1, 1, -1);
    else
        glUniform4f(textured_->uniform("u_uv"), 0, 0, 1, 1);
    glUniform1f(textured_->uniform("u_alpha"), item.alpha);
    glUniform1f(textured_->uniform("u_bgra"), texture->bgra() ? 1.0f : 0.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats_.layersDrawn;
}

void Compositor::blit()
{
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    // The kept picture replaces the target's pixels, alpha included, so nothing may be blended
    // with what was there.
    glDisable(GL_BLEND);
    textured_->use();
    glBindTexture(GL_TEXTURE_2D, window_->texture()->id());
    Transform3D identity;
    glUniform1i(textured_->uniform("u_texture"), 0);
    // With the identity matrix the rectangle is given in clip space, where -1, -1, 2, 2 covers the
    // whole target. Both sides are framebuffers with the same row order, so no flip is needed.
    glUniformMatrix4fv(textured_->uniform("u_matrix"), 1, GL_FALSE, &identity.m[0][0]);
    glUniform4f(textured_->uniform("u_rect"), -1, -1, 2, 2);
    glUniform4f(textured_->uniform("u_uv"), 0, 0, 1, 1);
    glUniform1f(textured_->uniform("u_alpha"), 1);
    glUniform1f(textured_->uniform("u_bgra"), 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_BLEND);
}

// Draws one frame and returns true when it put a picture into the target. False means that nothing
// was composed, that an unchanged preserved target was left alone, or that the size or the
// window's framebuffer was unusable.
bool Compositor::render(Layer& root, int pixelWidth, int pixelHeight, float scale)
{
    stats_ = {};
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    if (scale <= 0)
        scale = 1;
    prepareState();
    if (pixelWidth != width_ || pixelHeight != height_) {
        kept_.reset(); // made again, of the new size, when a scroll needs it
        movesPrepared_ = false;
    }
    if (pixelWidth != width_ || pixelHeight != height_ || scale != scale_)
        fullRedraw_ = true;
    width_ = pixelWidth;
    height_ = pixelHeight;
    if (targetPreserved_) {
        window_.reset();
    } else if (!window_ || window_->width() != pixelWidth || window_->height() != pixelHeight) {
        window_ = Framebuffer::create(pixelWidth, pixelHeight);
        if (!window_)
            return false;
        fullRedraw_ = true;
    }
    scale_ = scale;
    // The change count is shared by all layers, so an equal count proves that this tree did not
    // change. The test has to follow the checks of size and scale above, which may ask for a full
    // redraw.
    if (!fullRedraw_ && Layer::changeCount() == lastChangeCount_) {
        // A target that lost its picture gets it again; a preserved one still shows it.
        if (window_)
            blit();
        return window_ != nullptr;
    }

    Rect target(0, 0, float(pixelWidth), float(pixelHeight));
    std::vector<Item> items;
    std::vector<Clipper> clippers;
    Transform3D rootMatrix = layerToSuperlayer(root).concat(Transform3D::scale(scale, scale));
    // collect tests the opacity and hiding of sublayers only, so the root is tested here.
    if (!root.isHidden() && root.opacity() > invisibleAlpha) {
        collect(root, rootMatrix, root.opacity(), target, false, target, items, &clippers);
        updateBackings(items, scale);
        drawAhead(root, rootMatrix, items, scale);
    }

    unsigned framebuffer = window_ ? window_->id() : target_;
    // Bound only now, because rendering the GL layers' own targets above binds other framebuffers.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, pixelWidth, pixelHeight);
    glEnable(GL_SCISSOR_TEST);
    if (!movesPrepared_)
        prepareMoves(pixelWidth, pixelHeight);

    std::vector<Rect> damage;
    std::optional<Reuse> reuse;
    if (fullRedraw_) {
        damage.push_back(target);
    } else {
        reuse = findScroll(items, clippers);
        if (reuse && !kept_)
            kept_ = Texture::createForCopies(pixelWidth, pixelHeight);
        // Without a texture to move pixels through the scroll is drawn like any other change. This
        // has to be settled before damageSince, which leaves out of the damage what a reuse
        // provides.
        if (!kept_)
            reuse.reset();
        damage = damageSince(items, reuse);
    }
    std::vector<Rect> cut;
    for (const Rect& r : damage) {
        Rect c = roundOut(r).intersection(target);
        if (!c.isEmpty())
            cut.push_back(c);
    }
    damage = mergeDamage(std::move(cut));

    // The move comes before composing: it reads the previous frame's pixels, which fresh drawing
    // would overwrite, and the damaged parts are then drawn over the moved picture.
    if (reuse) {
        moveKeptPixels(*kept_, reuse->area, reuse->shift, pixelWidth, pixelHeight);
        stats_.movedPixels = static_cast<std::int64_t>(reuse->area.width()) * std::int64_t(reuse->area.height());
    }
    for (const Rect& d : damage) {
        stats_.damagedPixels += static_cast<std::int64_t>(d.width()) * static_cast<std::int64_t>(d.height());
        compose(items, d, framebuffer, pixelWidth, pixelHeight, 0);
    }
    stats_.damageRects = static_cast<int>(damage.size());
    stats_.composed = !damage.empty() || reuse;
    glDisable(GL_SCISSOR_TEST);

    // Reorders have been drawn; the next frame compares plainly again.
    std::vector<Layer*> stack { &root };
    // Walks the whole tree and not the items, since hidden or clipped layers have no item but may
    // carry the flag.
    while (!stack.empty()) {
        Layer* l = stack.back();
        stack.pop_back();
        l->sublayersReordered_ = false;
        for (const auto& c : l->sublayers())
            stack.push_back(c.get());
    }
    for (Item& item : items) {
        item.layer->changedRect_ = {};
        // The list is kept until the next frame and a layer may be destroyed before then, so only
        // its id and the copied values remain.
        item.layer = nullptr;
    }
    previous_ = std::move(items);
    previousAt_.clear();
    for (std::size_t k = 0; k < previous_.size(); ++k)
        previousAt_[previous_[k].id] = k;
    previousClippers_.clear();
    for (Clipper& c : clippers)
        previousClippers_[c.id] = std::move(c);
    releaseUnusedBackings(root);
    fullRedraw_ = false;
    lastChangeCount_ = Layer::changeCount();
    if (!stats_.composed)
        return false;
    if (window_)
        blit();
    return true;
}

void Compositor::prepareMoves(int targetWidth, int targetHeight)
{
    // A software GL builds its copy and its sampling for a texture's format and for whether its
    // sides are powers of two, which takes longer than a frame. One pixel moved through a tiny
    // texture of that kind builds them now, so that the first scroll finds them ready without the
    // window holding a texture of its size until then.
    auto side = [](int length) { return (length & (length - 1)) == 0 ? 1 : 3; };
    if (auto probe = Texture::createForCopies(side(targetWidth), side(targetHeight)))
        moveKeptPixels(*probe, Rect(0, 0, 1, 1), Point {}, targetWidth, targetHeight);
    movesPrepared_ = true;
}

void Compositor::moveKeptPixels(Texture& through, const Rect& to, Point shift, int targetWidth, int targetHeight)
{
    // A framebuffer cannot be read and drawn at once: the pixels go through a texture.
    const Rect from = to.offsetBy(-shift.x, -shift.y);
    const int width = int(to.width()), height = int(to.height());
    // The source is the destination moved back by the shift: with a shift of -40 in y the pixels
    // come from 40 lower down. The y passed on is the lower edge counted from the bottom, as GL
    // has it.
    through.copyFromFramebuffer(int(from.x()), targetHeight - int(from.maxY()), width, height);
    // The moved pixels replace the old ones outright; blending would mix translucent parts with
    // what they cover.
    glDisable(GL_BLEND);
    glScissor(int(to.x()), targetHeight - int(to.maxY()), width, height);
    textured_->use();
    glBindTexture(GL_TEXTURE_2D, through.id());
    Transform3D mvp = pixelsToClip(targetWidth, targetHeight);
    glUniform1i(textured_->uniform("u_texture"), 0);
    glUniformMatrix4fv(textured_->uniform("u_matrix"), 1, GL_FALSE, &mvp.m[0][0]);
    glUniform4f(textured_->uniform("u_rect"), to.x(), to.y(), to.width(), to.height());
    // The copy fills the texture's bottom-left corner, its first row at the bottom.
    const float u = float(width) / float(through.width()), v = float(height) / float(through.height());
    // Only the filled part of the texture is sampled: a copy 300 wide in a texture of 1000 uses u
    // up to 0.3. The negative height reads it from its top row down.
    glUniform4f(textured_->uniform("u_uv"), 0, v, u, -v);
    glUniform1f(textured_->uniform("u_alpha"), 1);
    glUniform1f(textured_->uniform("u_bgra"), 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_BLEND);
}

std::vector<std::uint8_t> Compositor::readPixels(int x, int y, int width, int height) const
{
    if (width_ <= 0 || height_ <= 0)
        return {};
    // window_, when there is one, holds the last composed picture; otherwise the target itself
    // does.
    return readFramebuffer(window_ ? window_->id() : target_, width_, height_, x, y, width, height);
}

std::shared_ptr<Image> Compositor::windowImage() const
{
    if (width_ <= 0 || height_ <= 0)
        return nullptr;
    auto pixels = readPixels(0, 0, width_, height_);
    return Image::fromPixels(
        pixels.data(), width_, height_, width_ * 4, PixelFormat::RGBA8Premultiplied, scale_ > 0 ? scale_ : 1);
}

// Draws a layer and its sublayers into a texture of their own, starting from its bounds, so its
// own position, transform and opacity play no part. Returns null for empty bounds or when no
// framebuffer can be made.
std::shared_ptr<Texture> Compositor::snapshotTexture(Layer& layer, float scale)
{
    if (scale <= 0)
        scale = 1;
    Rect b = layer.bounds();
    int width = std::min(maxTextureSide, static_cast<int>(std::ceil(b.width() * scale - 0.01f)));
    int height = std::min(maxTextureSide, static_cast<int>(std::ceil(b.height() * scale - 0.01f)));
    if (width <= 0 || height <= 0)
        return nullptr;
    auto fb = Framebuffer::create(width, height);
    if (!fb)
        return nullptr;
    // contentRect and renderBackingStore read scale_, so the snapshot's scale stands in for the
    // window's until the end. A return added in between would have to restore it.
    float previousScale = scale_;
    scale_ = scale;
    prepareState();
    Rect target(0, 0, float(width), float(height));
    std::vector<Item> items;
    // Scaling by the rounded size makes the bounds fill the texture exactly, with no partly
    // covered row or column at the edge.
    Transform3D matrix
        = Transform3D::translation(-b.x(), -b.y()).concat(Transform3D::scale(width / b.width(), height / b.height()));
    collect(layer, matrix, 1, target, false, target, items);
    updateBackings(items, scale);
    fb->bind();
    // The clear has to reach the whole texture, and an active scissor would confine it. The test
    // is then switched on for drawItem.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (const Item& item : items)
        drawItem(item, target, fb->id(), width, height);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    scale_ = previousScale;
    // The window picture does not change, but backing stores rendered here count as shown.
    return fb->texture();
}

std::shared_ptr<Image> Compositor::snapshot(Layer& layer, float scale)
{
    auto texture = snapshotTexture(layer, scale);
    if (!texture)
        return nullptr;
    // Read through a framebuffer on the texture.
    unsigned fbo = 0;
    // The framebuffer that snapshotTexture drew with is gone by now, and GLES2 reads pixels only
    // from a framebuffer, so the texture is attached to a temporary one.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(), 0);
    int w = texture->width(), h = texture->height();
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glDeleteFramebuffers(1, &fbo);
    // GL delivers the bottom row first, while the image is built from the top row down.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int r = 0; r < h; ++r)
        std::memcpy(topDown.data() + r * row, bottomUp.data() + (h - 1 - r) * row, row);
    return Image::fromPixels(topDown.data(), w, h, w * 4, PixelFormat::RGBA8Premultiplied, scale);
}

} // namespace gfx
