/*
 * Draws shapes, gradients, images and text with cairo and pango, into a given cairo context or
 * into a bitmap. Cairo's own state holds the matrix, clip, path, pen and operator, while the
 * states_ stack holds the fill and stroke colours, alpha and shadow; saving and restoring move
 * both stacks together. Fills, strokes, gradients, images and text hand their drawing to paint as
 * a callback, which can run twice: on a shadow mask, then on the real target. A callback must
 * therefore set its own path and source on the cairo context it receives. The bitmap variant adds
 * a surface that can be copied out as an image.
 */
#include "platform/graphics/Context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gfx {

namespace {

void setSource(cairo_t* cr, const Color& c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// One box blur pass of radius r over `count` samples `step` bytes apart.
void boxBlurLine(std::uint8_t* line, int count, int step, int r, std::vector<std::uint8_t>& scratch)
{
    // The output overwrites the line in place while the running sum still needs the old samples,
    // so they are copied first. The buffer is passed in to be reused from line to line.
    scratch.resize(count);
    for (int i = 0; i < count; ++i)
        scratch[i] = line[i * step];
    // With r = 1 the window is 3, and the samples 0, 90, 0 become 30, 30, 30.
    int window = 2 * r + 1;
    int sum = 0;
    // Samples outside the line count as transparent.
    for (int i = 0; i <= r && i < count; ++i)
        sum += scratch[i];
    // The sum always covers samples i - r to i + r: each step adds one at the front and drops one
    // at the back, so the cost does not grow with the radius.
    for (int i = 0; i < count; ++i) {
        // Adding half the window rounds to nearest. The sum is at most 255 times the window, so
        // the result still fits a byte.
        line[i * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
        int add = i + r + 1;
        int drop = i - r;
        if (add < count)
            sum += scratch[add];
        if (drop >= 0)
            sum -= scratch[drop];
    }
}

// Three box passes each way approximate a gaussian of standard deviation `sigma` (pixels).
void gaussianBlurA8(cairo_surface_t* s, float sigma)
{
    if (sigma <= 0.1f)
        return;
    // Cairo must finish pending drawing before the bytes are touched directly, and be told
    // afterwards that they changed.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s);
    int h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    std::uint8_t* data = cairo_image_surface_get_data(s);
    // Three boxes of width w have a variance of (w * w - 1) / 4 together; setting that to sigma
    // squared gives w = sqrt(4 * sigma * sigma + 1), and r = (w - 1) / 2. For sigma 2, w is 4.12
    // and r rounds from 1.56 to 2. A radius of at least 1 keeps small sigmas from doing nothing.
    int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<std::uint8_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        // Rows step by one byte and columns by the stride, so the same line function serves both
        // directions.
        for (int y = 0; y < h; ++y)
            boxBlurLine(data + y * stride, w, 1, r, scratch);
        for (int x = 0; x < w; ++x)
            boxBlurLine(data + x, h, stride, r, scratch);
    }
    cairo_surface_mark_dirty(s);
}

// Returns the pattern it was given, so that a create call can be wrapped in it; the caller still
// has to destroy it.
cairo_pattern_t* gradientStops(
    cairo_pattern_t* p, const std::vector<GradientStop>& stops, bool extendStart, bool extendEnd)
{
    for (const auto& s : stops)
        cairo_pattern_add_color_stop_rgba(p, s.location, s.color.red, s.color.green, s.color.blue, s.color.alpha);
    // Cairo extends both ends or neither; a side that must not extend is cut by the caller.
    cairo_pattern_set_extend(p, extendStart || extendEnd ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    return p;
}

// The upright box, in device space, around the four transformed corners. All four are needed
// because under a rotation any of them can be the outermost.
Rect deviceBounds(cairo_t* cr, const Rect& r)
{
    double xs[4] = { r.minX(), r.maxX(), r.maxX(), r.minX() };
    double ys[4] = { r.minY(), r.minY(), r.maxY(), r.maxY() };
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        x0 = std::min(x0, xs[i]);
        y0 = std::min(y0, ys[i]);
        x1 = std::max(x1, xs[i]);
        y1 = std::max(y1, ys[i]);
    }
    return Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
}

} // namespace

// Takes its own reference to the cairo context, so the caller may drop its own at once. A scale
// that is not positive counts as 1.
Context::Context(cairo_t* cr, float scale)
    : cr_(cairo_reference(cr))
    , scale_(scale > 0 ? scale : 1)
{
    // The bottom state, which restoreGState never pops, so there is a current state at all times.
    states_.emplace_back();
}

Context::~Context()
{
    cairo_destroy(cr_);
}

void Context::saveGState()
{
    cairo_save(cr_);
    states_.push_back(state());
}

void Context::restoreGState()
{
    // A restore without a matching save is ignored. Passed on, it would put the cairo context in
    // an error state, and nothing would draw after that.
    if (states_.size() <= 1)
        return;
    cairo_restore(cr_);
    states_.pop_back();
}

void Context::translateCTM(float x, float y)
{
    cairo_translate(cr_, x, y);
}
void Context::scaleCTM(float sx, float sy)
{
    cairo_scale(cr_, sx, sy);
}
void Context::rotateCTM(float radians)
{
    cairo_rotate(cr_, radians);
}

void Context::concatCTM(const AffineTransform& t)
{
    // The fields are in cairo's order xx, yx, xy, yy, x0, y0, the same order in which ctm reads
    // them back.
    cairo_matrix_t m { t.a, t.b, t.c, t.d, t.tx, t.ty };
    // The new transform applies to coordinates first and the matrix already set after it.
    cairo_transform(cr_, &m);
}

AffineTransform Context::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return { float(m.xx), float(m.yx), float(m.xy), float(m.yy), float(m.x0), float(m.y0) };
}

void Context::beginPath()
{
    cairo_new_path(cr_);
}
void Context::moveTo(float x, float y)
{
    cairo_move_to(cr_, x, y);
}
void Context::addLineTo(float x, float y)
{
    cairo_line_to(cr_, x, y);
}
void Context::addCurveTo(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y)
{
    cairo_curve_to(cr_, cp1x, cp1y, cp2x, cp2y, x, y);
}

void Context::addQuadCurveTo(float cpx, float cpy, float x, float y)
{
    // Without a current point the curve starts at its control point, as cairo does for its own
    // curves.
    double x0 = x, y0 = y;
    if (cairo_has_current_point(cr_))
        cairo_get_current_point(cr_, &x0, &y0);
    else
        cairo_move_to(cr_, cpx, cpy), x0 = cpx, y0 = cpy;
    // The cubic with the same curve.
    cairo_curve_to(cr_, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
        y + 2.0 / 3 * (cpy - y), x, y);
}

void Context::addArc(float cx, float cy, float radius, float startAngle, float endAngle, bool clockwise)
{
    // cairo_arc runs towards growing angles, which looks clockwise where y points down. It adds
    // full turns to the end angle until it is past the start: from 0 to -pi / 2 clockwise sweeps
    // three quarters of the circle. A line joins any current point to the arc's start.
    if (clockwise)
        cairo_arc(cr_, cx, cy, radius, startAngle, endAngle);
    else
        cairo_arc_negative(cr_, cx, cy, radius, startAngle, endAngle);
}

void Context::addRect(const Rect& r)
{
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
}

void Context::addRoundedRect(const Rect& r, float radius)
{
    // Half the shorter side is the most that fits: a 100 by 20 rectangle asked for a radius of 30
    // gets 10, and its short sides become half circles.
    radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    constexpr double pi = 3.14159265358979323846;
    // Keeps cairo from drawing a line from an earlier current point to the first arc. The lines it
    // adds between the following arcs are wanted: they are the straight sides.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr_, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr_, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr_);
}

void Context::addEllipseInRect(const Rect& r)
{
    // A zero width or height would make the matrix below impossible to invert, which puts cairo in
    // an error state.
    if (r.isEmpty())
        return;
    constexpr double pi = 3.14159265358979323846;
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.width() / 2, r.height() / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * pi);
    cairo_close_path(cr_);
    // The path is not part of what cairo saves, so the ellipse stays. With the old matrix back, a
    // later stroke has an even line width instead of one stretched with the circle.
    cairo_restore(cr_);
}

void Context::closePath()
{
    cairo_close_path(cr_);
}

bool Context::isPathEmpty() const
{
    cairo_path_t* path = cairo_copy_path(cr_);
    bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

void Context::setFillColor(const Color& c)
{
    // Colours are kept here and become cairo's source at the moment of painting, since images and
    // gradients replace that source in between.
    state().fill = c;
}
void Context::setStrokeColor(const Color& c)
{
    state().stroke = c;
}
void Context::setLineWidth(float width)
{
    cairo_set_line_width(cr_, width);
}

void Context::setLineCap(LineCap cap)
{
    cairo_set_line_cap(cr_,
        cap == LineCap::round        ? CAIRO_LINE_CAP_ROUND
            : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                     : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join)
{
    cairo_set_line_join(cr_,
        join == LineJoin::round       ? CAIRO_LINE_JOIN_ROUND
            : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                      : CAIRO_LINE_JOIN_MITER);
}

void Context::setLineDash(float phase, const std::vector<float>& lengths)
{
    // Cairo takes doubles. An empty list returns to solid lines.
    std::vector<double> d(lengths.begin(), lengths.end());
    cairo_set_dash(cr_, d.data(), static_cast<int>(d.size()), phase);
}

void Context::setAlpha(float alpha)
{
    state().alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void Context::setBlendMode(BlendMode mode)
{
    // The operator belongs to cairo's state, so saveGState and restoreGState cover it without a
    // field of our own.
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (mode) {
    case BlendMode::normal:
        op = CAIRO_OPERATOR_OVER;
        break;
    case BlendMode::copy:
        op = CAIRO_OPERATOR_SOURCE;
        break;
    case BlendMode::clear:
        op = CAIRO_OPERATOR_CLEAR;
        break;
    case BlendMode::multiply:
        op = CAIRO_OPERATOR_MULTIPLY;
        break;
    case BlendMode::screen:
        op = CAIRO_OPERATOR_SCREEN;
        break;
    }
    cairo_set_operator(cr_, op);
}

void Context::setShadow(Size offset, float blur, const Color& color)
{
    // The offset and blur are in points and become pixels in paintShadow. A clear colour turns the
    // shadow off.
    state().shadowOffset = offset;
    state().shadowBlur = std::max(0.0f, blur);
    state().shadowColor = color;
}

// Runs `op` with the current shadow, alpha and blend mode. `userBounds` limits the size of the
// shadow mask; empty bounds mean that the drawing may reach anywhere in the clip.
void Context::paint(const std::function<void(cairo_t*)>& op, const Rect& userBounds)
{
    const State& s = state();
    if (s.alpha <= 0)
        return;
    if (!s.shadowColor.isClear())
        paintShadow(op, userBounds);
    if (s.alpha >= 1) {
        op(cr_);
        return;
    }
    // The drawing is made opaque in a group and faded once as a whole. Fading each part would show
    // overlaps: two layers at 0.5 would cover 0.75.
    cairo_push_group(cr_);
    // Parts inside the group combine normally. Popping the group brings back the context's own
    // operator, so the blend mode acts once, on the finished picture.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    op(cr_);
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, s.alpha);
}

// Draws the shape's coverage into an alpha mask in device pixels, blurs it, and paints the shadow
// colour through it at the offset.
void Context::paintShadow(const std::function<void(cairo_t*)>& op, const Rect& userBounds)
{
    const State& s = state();
    // A blur of 4 points at scale 2 is 8 pixels, so sigma is 4 and the margin is 12 + 2 = 14.
    // Three sigmas hold nearly all of a gaussian.
    float blur = s.shadowBlur * scale_;
    float sigma = blur / 2;
    int margin = static_cast<int>(std::ceil(sigma * 3)) + 2;
    // The offset follows the scale but not the matrix, so rotating the drawing does not turn the
    // direction of its shadow.
    float dx = s.shadowOffset.width * scale_;
    float dy = s.shadowOffset.height * scale_;

    // Only the part of the shape whose shadow can land inside the clip matters.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    Rect clipDevice = deviceBounds(cr_, Rect(float(cx0), float(cy0), float(cx1 - cx0), float(cy1 - cy0)));
    // A mask pixel lands `dx`, `dy` further on, so the clip is moved back by that much, then grown
    // by what the blur can carry in. A clip from 0 to 100 with `dx` 10 and a margin of 14 needs
    // the mask from -24 to 104.
    Rect area = clipDevice.offsetBy(-dx, -dy).insetBy(-margin, -margin);
    if (!userBounds.isEmpty())
        area = area.intersection(deviceBounds(cr_, userBounds).insetBy(-margin, -margin));
    // Whole pixels let the mask line up with the target's pixel grid.
    area = area.integral();
    // With an empty or overlarge area the shadow alone is left out; paint still draws the shape.
    if (area.isEmpty() || area.width() > 16384 || area.height() > 16384)
        return;

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, int(area.width()), int(area.height()));
    // Lets `op` draw at its usual device coordinates while the area's corner falls on the mask's
    // first pixel.
    cairo_surface_set_device_offset(mask, -area.x(), -area.y());
    cairo_t* mcr = cairo_create(mask);
    cairo_matrix_t m;
    // A new cairo context starts with default settings, so the matrix, the pen and the dashes are
    // copied for the mask to get the same shape.
    cairo_get_matrix(cr_, &m);
    cairo_set_matrix(mcr, &m);
    cairo_set_line_width(mcr, cairo_get_line_width(cr_));
    cairo_set_line_cap(mcr, cairo_get_line_cap(cr_));
    cairo_set_line_join(mcr, cairo_get_line_join(cr_));
    int dashes = cairo_get_dash_count(cr_);
    if (dashes > 0) {
        std::vector<double> d(dashes);
        double offset = 0;
        cairo_get_dash(cr_, d.data(), &offset);
        cairo_set_dash(mcr, d.data(), dashes, offset);
    }
    op(mcr);
    cairo_destroy(mcr);
    gaussianBlurA8(mask, sigma);

    cairo_save(cr_);
    // The mask is already in device pixels, and its device offset puts it back in place, so the
    // user matrix must not apply again.
    cairo_identity_matrix(cr_);
    Color c = s.shadowColor;
    cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha * s.alpha);
    cairo_mask_surface(cr_, mask, dx, dy);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}

void Context::fillPath()
{
    // The path and its extents are read before the path is cleared. The copy is then replayed on
    // each cairo context that paint passes, and the current path ends up empty.
    cairo_path_t* path = cairo_copy_path(cr_);
    double x0, y0, x1, y1;
    cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_new_path(cr_);
    Color c = state().fill;
    // A shadow mask's context would use the winding rule by default, so the callback sets the rule
    // itself.
    cairo_fill_rule_t rule = cairo_get_fill_rule(cr_);
    paint(
        [&](cairo_t* cr) {
            cairo_new_path(cr);
            cairo_append_path(cr, path);
            cairo_set_fill_rule(cr, rule);
            setSource(cr, c);
            cairo_fill(cr);
        },
        Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0)).insetBy(-1, -1));
    cairo_path_destroy(path);
}

void Context::eoFillPath()
{
    // fillPath picks up the rule from the cairo context, so it is changed just for that call.
    cairo_fill_rule_t old = cairo_get_fill_rule(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    fillPath();
    cairo_set_fill_rule(cr_, old);
}

void Context::strokePath()
{
    cairo_path_t* path = cairo_copy_path(cr_);
    double x0, y0, x1, y1;
    // Stroke extents take in the line width, caps and joins, which a path's own bounds would miss.
    cairo_stroke_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_new_path(cr_);
    Color c = state().stroke;
    paint(
        [&](cairo_t* cr) {
            cairo_new_path(cr);
            cairo_append_path(cr, path);
            setSource(cr, c);
            cairo_stroke(cr);
        },
        Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0)).insetBy(-1, -1));
    cairo_path_destroy(path);
}

void Context::fillRect(const Rect& r)
{
    // Replaces any path under construction, and leaves none behind once it is filled.
    beginPath();
    addRect(r);
    fillPath();
}

void Context::strokeRect(const Rect& r)
{
    beginPath();
    addRect(r);
    strokePath();
}

void Context::fillEllipseInRect(const Rect& r)
{
    beginPath();
    addEllipseInRect(r);
    fillPath();
}

void Context::strokeEllipseInRect(const Rect& r)
{
    beginPath();
    addEllipseInRect(r);
    strokePath();
}

void Context::clearRect(const Rect& r)
{
    // Goes straight to cairo rather than through paint, so neither alpha nor shadow applies. The
    // saved state brings the operator back, but the current path is lost.
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Context::clip()
{
    // Narrows the clip and uses up the path. Widening it again takes a restoreGState to an earlier
    // state.
    cairo_clip(cr_);
}

void Context::clipToRect(const Rect& r)
{
    cairo_new_path(cr_);
    addRect(r);
    cairo_clip(cr_);
}

Rect Context::clipBoundingBox() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
}

void Context::drawLinearGradient(
    const std::vector<GradientStop>& stops, Point start, Point end, bool extendStart, bool extendEnd)
{
    cairo_pattern_t* p
        = gradientStops(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), stops, extendStart, extendEnd);
    // A leftover path would otherwise become part of the clip built in the callback.
    cairo_new_path(cr_);
    paint(
        [&](cairo_t* cr) {
            cairo_save(cr);
            if (extendStart != extendEnd) {
                // Keep the side that must not extend: the half-plane beyond that end is cut away.
                double vx = end.x - start.x, vy = end.y - start.y;
                double len = std::hypot(vx, vy);
                // With both ends on one point there is no direction to cut along, so no clip is
                // set.
                if (len > 0) {
                    double nx = vx / len, ny = vy / len, far = 1e6;
                    // The cut goes through the end that must not extend, at right angles to the
                    // gradient. From (0, 0) to (100, 0) with only the start extended, the line
                    // stands at x = 100 and the sign of -1 keeps what lies left of it.
                    Point from = extendStart ? end : start;
                    double sign = extendStart ? -1 : 1;
                    double ax = from.x - ny * far, ay = from.y + nx * far;
                    double bx = from.x + ny * far, by = from.y - nx * far;
                    cairo_move_to(cr, ax, ay);
                    cairo_line_to(cr, bx, by);
                    cairo_line_to(cr, bx + sign * nx * far, by + sign * ny * far);
                    cairo_line_to(cr, ax + sign * nx * far, ay + sign * ny * far);
                    cairo_close_path(cr);
                    cairo_clip(cr);
                }
            }
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_restore(cr);
        },
        {});
    cairo_pattern_destroy(p);
}

void Context::drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter, float startRadius,
    Point endCenter, float endRadius, bool extendStart, bool extendEnd)
{
    cairo_pattern_t* p = gradientStops(
        cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius),
        stops, extendStart, extendEnd);
    cairo_new_path(cr_);
    paint(
        [&](cairo_t* cr) {
            cairo_save(cr);
            if (extendStart != extendEnd && !extendEnd) {
                // Only the inside extends: stop at the end circle.
                cairo_new_path(cr);
                // Padding would carry the last colour past the end circle, so the circle is made
                // the clip before painting.
                cairo_arc(cr, endCenter.x, endCenter.y, endRadius, 0, 2 * 3.14159265358979323846);
                cairo_clip(cr);
            }
            cairo_set_source(cr, p);
            cairo_paint(cr);
            cairo_restore(cr);
        },
        {});
    cairo_pattern_destroy(p);
}

void Context::drawImage(const Image& image, const Rect& rect)
{
    if (rect.isEmpty() || image.pixelWidth() <= 0)
        return;
    cairo_surface_t* surface = image.surface();
    float scale = image.scale();
    float iw = image.size().width, ih = image.size().height;

    // Source and destination slices in points: left cap, one stretched column, right cap (same for rows).
    struct Span {
        float src0, src1, dst0, dst1;
    };
    // Splits one axis into slices. With a cap of 10 and an image 21 long drawn 100 long, the caps
    // keep their 10 points and the one-point middle stretches over 80. Without a cap, or when the
    // cap leaves no room for the middle, the whole length is one slice.
    auto spans = [](int cap, float imageLength, float dst0, float dstLength) {
        std::vector<Span> out;
        if (cap <= 0 || cap + 1 > imageLength) {
            out.push_back({ 0, imageLength, dst0, dst0 + dstLength });
            return out;
        }
        float startCap = float(cap);
        float endCap = imageLength - cap - 1;
        float caps = startCap + endCap;
        // Caps shrink together when the destination is smaller than both.
        float k = caps > dstLength ? dstLength / caps : 1;
        // Drawn 10 long, the same caps need 20, so k is 0.5: each gets 5 and the middle is empty,
        // to be skipped when drawing.
        float a = startCap * k, b = endCap * k;
        out.push_back({ 0, startCap, dst0, dst0 + a });
        out.push_back({ startCap, startCap + 1, dst0 + a, dst0 + dstLength - b });
        out.push_back({ startCap + 1, imageLength, dst0 + dstLength - b, dst0 + dstLength });
        return out;
    };
    std::vector<Span> columns = spans(image.leftCapWidth(), iw, rect.x(), rect.width());
    std::vector<Span> rows = spans(image.topCapHeight(), ih, rect.y(), rect.height());

    paint(
        [&](cairo_t* cr) {
            for (const Span& row : rows)
                for (const Span& col : columns) {
                    float dw = col.dst1 - col.dst0, dh = row.dst1 - row.dst0;
                    // Slices are measured in points, but the surface is addressed in pixels.
                    double sx = col.src0 * scale, sy = row.src0 * scale;
                    double sw = (col.src1 - col.src0) * scale, sh = (row.src1 - row.src0) * scale;
                    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
                        continue;
                    // A sub-surface with padded edges keeps bilinear sampling inside the slice.
                    cairo_surface_t* slice = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
                    cairo_save(cr);
                    cairo_new_path(cr);
                    // The rectangle is added while the units are still points; the translation and
                    // scale after it place the source alone.
                    cairo_rectangle(cr, col.dst0, row.dst0, dw, dh);
                    cairo_translate(cr, col.dst0, row.dst0);
                    cairo_scale(cr, dw / sw, dh / sh);
                    cairo_set_source_surface(cr, slice, 0, 0);
                    // Borrowed from the cairo context, so it is not destroyed here. The extend and
                    // filter must be set after the source, as they belong to this pattern.
                    cairo_pattern_t* p = cairo_get_source(cr);
                    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
                    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
                    cairo_fill(cr);
                    cairo_restore(cr);
                    cairo_surface_destroy(slice);
                }
        },
        rect);
}

void Context::drawTiledImage(const Image& image, const Rect& rect)
{
    if (rect.isEmpty() || image.pixelWidth() <= 0)
        return;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image.surface());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, image.scale(), image.scale());
    // A pattern's matrix leads from user space to the image, hence scaling up: a 20 pixel image at
    // scale 2 repeats every 10 points. The tiles start from the user space origin, not from the
    // corner of `rect`.
    cairo_pattern_set_matrix(p, &m);
    paint(
        [&](cairo_t* cr) {
            cairo_new_path(cr);
            cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
            cairo_set_source(cr, p);
            cairo_fill(cr);
        },
        rect);
    cairo_pattern_destroy(p);
}

Size Context::drawText(const AttributedText& text, const Rect& rect, const TextStyle& style)
{
    if (text.empty())
        return {};
    PangoLayout* layout = createTextLayout(cr_, text, style, rect.width(), rect.height());
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    float w = logical.width / float(PANGO_SCALE);
    float h = visibleTextHeight(layout, style.numberOfLines, rect.height());
    float dx = 0;
    // In clip mode the alignment is worked out here. Centred in a width of 100, text 60 wide
    // starts at 20, and text 140 wide starts at -20, losing as much on either side.
    if (style.lineBreak == LineBreakMode::clip && rect.width() > 0) {
        if (style.alignment == TextAlignment::center)
            dx = (rect.width() - w) / 2;
        else if (style.alignment == TextAlignment::right)
            dx = rect.width() - w;
    }
    // The small tolerance keeps rounding from counting as hidden lines.
    bool clipLines = h < logical.height / float(PANGO_SCALE) - 0.01f;
    bool clipWidth = rect.width() > 0 && style.lineBreak == LineBreakMode::clip;
    Color c = state().fill;
    paint(
        [&](cairo_t* cr) {
            cairo_save(cr);
            if (clipLines || clipWidth) {
                cairo_new_path(cr);
                cairo_rectangle(cr, rect.x(), rect.y(), rect.width() > 0 ? rect.width() : w - dx + 1, h);
                cairo_clip(cr);
            }
            setSource(cr, c);
            cairo_move_to(cr, rect.x() + dx, rect.y());
            // The layout was made for the main context; this fits it to the one being drawn on,
            // which may be the shadow mask's.
            pango_cairo_update_layout(cr, layout);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        },
        Rect(rect.x() + std::min(dx, 0.0f), rect.y(), std::max(rect.width(), w) + std::fabs(dx), h).insetBy(-2, -2));
    g_object_unref(layout);
    // The size that shows: text 140 wide in a width of 100 reports 100. A width of zero sets no
    // limit.
    return { std::min(w, rect.width() > 0 ? rect.width() : w), h };
}

Size Context::drawTextAtPoint(const AttributedText& text, Point p, const Font& font)
{
    TextStyle style { font, TextAlignment::left, LineBreakMode::clip, 1 };
    return drawText(text, Rect(p, Size { 0, 0 }), style);
}

std::unique_ptr<BitmapContext> BitmapContext::create(Size size, float scale)
{
    if (scale <= 0)
        scale = 1;
    // Part of a pixel gets a whole one, but the small subtraction keeps float noise from adding
    // another: 10.0001 gives 10, and 10.5 gives 11.
    int w = static_cast<int>(std::ceil(size.width * scale - 0.001f));
    int h = static_cast<int>(std::ceil(size.height * scale - 0.001f));
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // Callers draw in points from here on, with the scale as part of the matrix.
    cairo_scale(cr, scale, scale);
    auto ctx = std::unique_ptr<BitmapContext>(new BitmapContext(cr, s, scale));
    // The new object holds its own reference to the cairo context, and takes over the surface,
    // which its destructor releases.
    cairo_destroy(cr);
    return ctx;
}

// Draws straight into the caller's memory, which must outlive the context. The scale is 1, so
// units are pixels. Null when the rows are too short for the width or not a multiple of four
// bytes.
std::unique_ptr<BitmapContext> BitmapContext::createOver(
    void* data, int width, int height, int rowBytes, BitmapFormat format)
{
    cairo_format_t f = format == BitmapFormat::rgbx32 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    if (!data || width <= 0 || height <= 0 || rowBytes < width * 4 || rowBytes % 4 != 0)
        return nullptr;
    cairo_surface_t* s
        = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), f, width, height, rowBytes);
    // Cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    auto ctx = std::unique_ptr<BitmapContext>(new BitmapContext(cr, s, 1));
    cairo_destroy(cr);
    return ctx;
}

BitmapContext::BitmapContext(cairo_t* cr, cairo_surface_t* surface, float scale)
    : Context(cr, scale)
    , surface_(surface)
{
}

BitmapContext::~BitmapContext()
{
    // The cairo context goes first (in ~Context) only after this; it holds its own reference.
    cairo_surface_destroy(surface_);
}

int BitmapContext::pixelWidth() const
{
    return cairo_image_surface_get_width(surface_);
}
int BitmapContext::pixelHeight() const
{
    return cairo_image_surface_get_height(surface_);
}

std::shared_ptr<Image> BitmapContext::image() const
{
    cairo_surface_flush(surface_);
    int w = pixelWidth(), h = pixelHeight();
    // A copy, so that drawing on in this context does not change an image already handed out.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface_, 0, 0);
    // Replaces the pixels, alpha included, instead of blending them over the new surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return Image::adoptSurface(copy, scale());
}

} // namespace gfx
