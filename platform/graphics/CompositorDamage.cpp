// Where a frame's picture differs from the last one, and what a scroll lets it keep.

#include "platform/graphics/Compositor.h"

#include <cmath>
#include <unordered_set>

namespace gfx {

namespace {

// A scroll keeps pixels only when that spares drawing a good part of what the scroller shows.
constexpr float minKeptShare = 0.25f;

// Matrices of one layer in two frames, computed along different paths.
bool nearlyEqual(const Transform3D& a, const Transform3D& b)
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            if (std::abs(a.m[col][row] - b.m[col][row]) > 1e-3f * std::max(1.0f, std::abs(a.m[col][row])))
                return false;
    return true;
}

bool isWholePixels(Point p)
{
    return std::abs(p.x - std::round(p.x)) < 1e-3f && std::abs(p.y - std::round(p.y)) < 1e-3f;
}

} // namespace

std::optional<Compositor::Reuse> Compositor::findScroll(
    const std::vector<Item>& items, const std::vector<Clipper>& clippers) const
{
    std::optional<Reuse> best;
    float bestArea = 0;
    for (const Clipper& c : clippers) {
        auto was = previousClippers_.find(c.id);
        if (was == previousClippers_.end() || c.first == c.end || !c.matrix.isAxisAligned())
            continue;
        const Clipper& p = was->second;
        // A scroll moves the bounds' origin and nothing else: the clip stays, the content moves.
        if (p.clip != c.clip || p.bounds.size != c.bounds.size)
            continue;
        Point o = c.matrix.affine().apply(Point {}), q = p.matrix.affine().apply(Point {});
        Point shift { std::round(o.x - q.x), std::round(o.y - q.y) };
        if (shift == Point {} || !isWholePixels({ o.x - q.x, o.y - q.y })
            || !nearlyEqual(p.matrix.concat(Transform3D::translation(shift.x, shift.y)), c.matrix))
            continue;
        const Rect shown = c.clip.integralInside();
        const Rect stillShown = shown.intersection(shown.offsetBy(shift.x, shift.y));
        // Pixels kept must be hidden, before and after, under an opaque layer that moved with the
        // scroll: then nothing that stayed in place shows through them.
        for (std::size_t k = c.first; k < c.end; ++k) {
            const Item& item = items[k];
            if (item.opaqueBox.isEmpty())
                continue;
            auto at = previousAt_.find(item.id);
            if (at == previousAt_.end())
                continue;
            const Item& before = previous_[at->second];
            if (!movedAlong(before, item, shift))
                continue;
            Rect kept
                = stillShown.intersection(item.opaqueBox).intersection(before.opaqueBox.offsetBy(shift.x, shift.y));
            float area = kept.width() * kept.height();
            if (area > bestArea && area >= minKeptShare * shown.width() * shown.height()) {
                bestArea = area;
                best = Reuse { kept, shift, c.clip.integral(), c.id, c.first, c.end };
            }
        }
    }
    return best;
}

bool Compositor::movedAlong(const Item& before, const Item& now, Point shift)
{
    return !now.forced && before.bounds == now.bounds && before.clip == now.clip && before.alpha == now.alpha
        && before.appearance == now.appearance
        && nearlyEqual(before.matrix.concat(Transform3D::translation(shift.x, shift.y)), now.matrix);
}

bool Compositor::stayedWithItsBounds(const Item& before, const Item& now, Point shift)
{
    // Its content is drawn in its bounds, which moved as much as its matrix did the other way.
    return !now.forced && before.box == now.box && before.bounds.size == now.bounds.size && before.clip == now.clip
        && before.alpha == now.alpha && before.appearance == now.appearance
        && before.partialChanges == now.partialChanges
        && nearlyEqual(before.matrix.concat(Transform3D::translation(shift.x, shift.y)), now.matrix);
}

std::vector<Rect> Compositor::damageSince(const std::vector<Item>& items, const std::optional<Reuse>& reuse) const
{
    std::vector<Rect> damage;
    const Point shift = reuse ? reuse->shift : Point {};
    // Where the moved pixels took a layer's old picture.
    auto movedPicture = [&](const Rect& box) {
        if (!reuse)
            return;
        Rect r = box.offsetBy(shift.x, shift.y).intersection(reuse->area);
        if (!r.isEmpty())
            damage.push_back(r);
    };
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        seen.insert(item.id);
        auto at = previousAt_.find(item.id);
        if (at == previousAt_.end()) {
            damage.push_back(item.box);
            continue;
        }
        const Item& p = previous_[at->second];
        const bool scrolled = reuse && k >= reuse->first && k < reuse->end;
        // The scroller's own content stays where it was.
        if (reuse && item.id == reuse->scroller && stayedWithItsBounds(p, item, shift))
            continue;
        if (!movedAlong(p, item, scrolled ? shift : Point {}) || (!scrolled && p.box != item.box)) {
            damage.push_back(item.box);
            damage.push_back(p.box);
            movedPicture(p.box);
        } else if (p.partialChanges != item.partialChanges) {
            damage.push_back(item.changed);
        } else if (reuse && k >= reuse->end) {
            // Above the scrolled layers, unchanged, but the moved pixels carried its picture along.
            Rect here = item.box.intersection(reuse->area);
            if (!here.isEmpty())
                damage.push_back(here);
            movedPicture(p.box);
        }
    }
    for (const Item& p : previous_)
        if (!seen.count(p.id)) {
            damage.push_back(p.box);
            movedPicture(p.box);
        }
    if (reuse) {
        // What came into view, and what the kept pixels do not cover.
        for (const Rect& r : reuse->shown.subtracting(reuse->area))
            damage.push_back(r);
    }
    return damage;
}

} // namespace gfx
