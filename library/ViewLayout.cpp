/*
 * Computes where the grid's cells go, as centre, size and rotation, without touching any view.
 * Each layout overwrites the placements in order, and applyTo later carries one over to a real
 * cell. The loop and the circle first measure the old placements to learn how much room to leave
 * at the edges, so their result depends on the arrangement before. The scatter draws from one
 * random generator shared by the whole process.
 */
#include "library/ViewLayout.h"

#include "library/AssetCollectionViewNode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

namespace {

float radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180;
}

// The transform is left at its identity default, which is what clears a rotation from the previous
// layout.
CellPlacement upright(ui::Point centre)
{
    float side = AssetCollectionViewNode::cellSide();
    return { centre, { side, side } };
}

// Half the diagonal of the largest box the cells cover now (rotated cells count with their
// bounding boxes), so a cell centred on the curve stays inside the area.
float largestHalfDiagonal(const std::vector<CellPlacement>& cells)
{
    float width = 0, height = 0;
    for (const CellPlacement& cell : cells) {
        ui::Rect box = cell.frame();
        width = std::max(width, box.width());
        height = std::max(height, box.height());
    }
    return std::sqrt((width / 2) * (width / 2) + (height / 2) * (height / 2));
}

// One generator for the process: seeding from the clock at every layout would repeat the
// same scatter for layouts made within one second.
std::mt19937& scatterGenerator()
{
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

} // namespace

ui::Rect CellPlacement::frame() const
{
    // The box is built around the origin so that the transform turns it about its own centre; only
    // then is it moved into place.
    ui::Rect local(-size.width / 2, -size.height / 2, size.width, size.height);
    return transform.apply(local).offsetBy(center.x, center.y);
}

void CellPlacement::applyTo(ui::View& cell) const
{
    // Under a rotation a view's frame is its bounding box, so the frame is set while the transform
    // is identity and the rotation is put back afterwards.
    cell.setTransform(ui::AffineTransform::identity());
    cell.setFrame({ center.x - size.width / 2, center.y - size.height / 2, size.width, size.height });
    if (!transform.isIdentity())
        cell.setTransform(transform);
}

void ViewLayout::layoutCells(std::vector<CellPlacement>&, ui::Rect)
{
}

void WrappedViewLayout::layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds)
{
    float side = AssetCollectionViewNode::cellSide();
    ui::Rect area = bounds.insetBy(0, kMargin);
    float x = kMargin, y = area.minY(), rowHeight = 0;
    for (CellPlacement& cell : cells) {
        // With cells of 100 in a width of 320, x runs 10, 120, 230; the third would end at 330, so
        // it wraps. The next row starts at y = 10 + 100 + 10 = 120.
        if (x + side > area.maxX()) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = side;
        } else {
            rowHeight = std::max(rowHeight, side);
        }
        cell = upright({ x + side / 2, y + side / 2 });
        x += side + kMargin;
    }
}

void LoopViewLayout::layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds)
{
    if (cells.empty())
        return;
    ui::Rect area = bounds.insetBy(kInset, kInset);
    // Must be measured before the loop below overwrites the sizes and rotations it reads.
    float margin = largestHalfDiagonal(cells);
    float rx = (area.width() - 2 * margin) / 2, ry = (area.height() - 2 * margin) / 2;
    float n = static_cast<float>(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        float t = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / n;
        // The doubled angle in the sine makes the eight. With 8 cells, k = 0 is the right end, k =
        // 1 is at 0.71 rx and the full ry, and k = 2 is at the centre.
        cells[k] = upright({ area.midX() + rx * std::cos(t), area.midY() + ry * std::sin(2 * t) });
    }
}

void ScatterViewLayout::layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds)
{
    float side = AssetCollectionViewNode::cellSide();
    ui::Rect area = bounds.insetBy(kInset, kInset);
    std::uniform_real_distribution<float> unit(0, 1);
    auto& generator = scatterGenerator();
    for (CellPlacement& cell : cells) {
        float u1 = unit(generator), u2 = unit(generator), u3 = unit(generator);
        // Subtracting the side from the range keeps the untilted square within the area; the tilt
        // added next is not counted.
        cell = upright({ area.minX() + u1 * (area.width() - side) + side / 2,
            area.minY() + u2 * (area.height() - side) + side / 2 });
        // Maps 0 to 1 onto -30 to 30 degrees: u3 = 0.25 gives 15 - 30 = -15.
        cell.transform = ui::AffineTransform::rotation(radians(u3 * 2 * kMaxTiltDegrees - kMaxTiltDegrees));
    }
}

void CircularViewLayout::layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds)
{
    if (cells.empty())
        return;
    ui::Rect area = bounds.insetBy(kInset, kInset);
    // The shorter side sets the radius, so the ring stays a circle in a wide or tall area.
    float radius = std::min(area.width(), area.height()) / 2 - largestHalfDiagonal(cells);
    float n = static_cast<float>(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        float t = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / n;
        cells[k] = upright({ area.midX() + radius * std::cos(t), area.midY() + radius * std::sin(t) });
        // The extra 90 degrees turns a cell's top outwards, as y grows downwards. With 4 cells, k
        // = 0 at the right is turned by 90, k = 1 at the bottom by 180 and k = 2 at the left by
        // 270.
        float degrees = std::fmod(t * 180 / std::numbers::pi_v<float> + 90, 360.0f);
        cells[k].transform = ui::AffineTransform::rotation(radians(degrees));
    }
}
