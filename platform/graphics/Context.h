#pragma once
// A drawing context on cairo with the calls of the platform's 2D drawing API. Coordinates are in
// points with the origin at the top left and y down; angles go from +x towards +y (clockwise on
// the screen).

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class BlendMode {
    normal, // source over
    copy, // replaces what is there, alpha included
    clear,
    multiply,
    screen,
};

struct GradientStop {
    float location; // 0 at the start point, 1 at the end point
    Color color;
};

class Context {
public:
    // Draws through `cr` (a reference is taken); `scale` is pixels per point of the target.
    explicit Context(cairo_t* cr, float scale = 1);
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairo() const { return cr_; }
    float scale() const { return scale_; }

    // State: the transform, clip, colours, line settings, alpha, blend mode and shadow.
    void saveGState();
    void restoreGState();

    void translateCTM(float x, float y);
    void scaleCTM(float sx, float sy);
    void rotateCTM(float radians);
    void concatCTM(const AffineTransform& t);
    // User space to the target's pixels.
    AffineTransform ctm() const;

    // Path building.
    void beginPath();
    void moveTo(float x, float y);
    void addLineTo(float x, float y);
    void addCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y);
    void addQuadCurveTo(float cpx, float cpy, float x, float y);
    // `clockwise` as seen on the screen.
    void addArc(float cx, float cy, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, float radius);
    void addEllipseInRect(const Rect& r);
    void closePath();
    bool isPathEmpty() const;

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    Color fillColor() const { return state().fill; }
    void setLineWidth(float width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setLineDash(float phase, const std::vector<float>& lengths);
    // Multiplies everything drawn from now on.
    void setAlpha(float alpha);
    void setBlendMode(BlendMode mode);
    // A shadow under everything drawn from now on. `offset` is in points with y down and does not
    // follow the transform; `blur` is the blur radius in points; a clear colour turns it off.
    void setShadow(Size offset, float blur, const Color& color = Color(0, 0, 0, 1.0f / 3));
    void clearShadow() { setShadow({}, 0, Color::clear()); }

    // These consume the current path.
    void fillPath();
    void eoFillPath();
    void strokePath();
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipseInRect(const Rect& r);
    void strokeEllipseInRect(const Rect& r);
    // Makes the rectangle transparent whatever the blend mode.
    void clearRect(const Rect& r);

    // Intersects the clip with the current path (consumed) or a rectangle.
    void clip();
    void clipToRect(const Rect& r);
    // The clip's bounding box in user space.
    Rect clipBoundingBox() const;

    // Gradients fill the clip; outside the start and end points they extend only when asked.
    void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end, bool extendStart = false,
        bool extendEnd = false);
    void drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter, float startRadius,
        Point endCenter, float endRadius, bool extendStart = false, bool extendEnd = false);

    // Scales the image to `rect` (bilinear); a stretchable image keeps its caps and stretches its middle.
    void drawImage(const Image& image, const Rect& rect);
    // At its own size.
    void drawImageAtPoint(const Image& image, Point p) { drawImage(image, Rect(p, image.size())); }
    // Repeats the image at its own size from the user-space origin, filling `rect` (a pattern colour).
    void drawTiledImage(const Image& image, const Rect& rect);

    // Lays out `text` in `rect` and draws it in the fill colour; returns the size it took.
    Size drawText(const AttributedText& text, const Rect& rect, const TextStyle& style);
    // One line with its top-left corner at `p`.
    Size drawTextAtPoint(const AttributedText& text, Point p, const Font& font);

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        float alpha = 1;
        Size shadowOffset;
        float shadowBlur = 0;
        Color shadowColor = Color::clear();
    };
    const State& state() const { return states_.back(); }
    State& state() { return states_.back(); }
    // Runs a drawing operation with the alpha and the shadow of the state. `userBounds` bounds what
    // it draws, in user space (empty: unknown).
    void paint(const std::function<void(cairo_t*)>& op, const Rect& userBounds);
    void paintShadow(const std::function<void(cairo_t*)>& op, const Rect& userBounds);

    cairo_t* cr_;
    float scale_;
    std::vector<State> states_;
};

// Pixel layouts of a bitmap context over memory the caller owns.
enum class BitmapFormat {
    premultipliedARGB32, // native 32-bit words 0xAARRGGBB, premultiplied
    rgbx32, // native 32-bit words 0x00RRGGBB, opaque
};

// A context drawing into pixels: its own (cleared, of a size in points at a scale) or the caller's.
class BitmapContext : public Context {
public:
    static std::unique_ptr<BitmapContext> create(Size size, float scale = 1);
    // Over `data` (rowBytes per row, kept alive by the caller). Null for a bad size or row length.
    static std::unique_ptr<BitmapContext> createOver(
        void* data, int width, int height, int rowBytes, BitmapFormat format);

    ~BitmapContext() override;
    int pixelWidth() const;
    int pixelHeight() const;
    // A copy of what has been drawn, at the context's scale.
    std::shared_ptr<Image> image() const;

private:
    BitmapContext(cairo_t* cr, cairo_surface_t* surface, float scale);
    cairo_surface_t* surface_;
};

} // namespace gfx
