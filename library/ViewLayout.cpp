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

// Puts the cell upright at the idiom's size with its centre at `centre`.
void placeCell(ui::View& cell, ui::Point centre)
{
    float side = AssetCollectionViewNode::cellSide();
    cell.setTransform(ui::AffineTransform::identity());
    cell.setFrame({ centre.x - side / 2, centre.y - side / 2, side, side });
}

// Half the diagonal of the largest frame the cells have now (rotated cells count with their
// bounding boxes), so a cell centred on the curve stays inside the area.
float largestHalfDiagonal(const std::vector<ui::View*>& cells)
{
    float width = 0, height = 0;
    for (ui::View* cell : cells) {
        width = std::max(width, cell->frame().width());
        height = std::max(height, cell->frame().height());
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

void ViewLayout::layoutSubviewsOfView(const std::vector<ui::View*>&, ui::View&)
{
}

void WrappedViewLayout::layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view)
{
    float side = AssetCollectionViewNode::cellSide();
    ui::Rect area = view.bounds().insetBy(0, kMargin);
    float x = kMargin, y = area.minY(), rowHeight = 0;
    for (ui::View* cell : cells) {
        if (x + side > area.maxX()) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = side;
        } else {
            rowHeight = std::max(rowHeight, side);
        }
        cell->setTransform(ui::AffineTransform::identity());
        cell->setFrame({ x, y, side, side });
        x += side + kMargin;
    }
}

void LoopViewLayout::layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view)
{
    if (cells.empty())
        return;
    ui::Rect area = view.bounds().insetBy(kInset, kInset);
    float margin = largestHalfDiagonal(cells);
    float rx = (area.width() - 2 * margin) / 2, ry = (area.height() - 2 * margin) / 2;
    float n = static_cast<float>(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        float t = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / n;
        placeCell(*cells[k], { area.midX() + rx * std::cos(t), area.midY() + ry * std::sin(2 * t) });
    }
}

void ScatterViewLayout::layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view)
{
    float side = AssetCollectionViewNode::cellSide();
    ui::Rect area = view.bounds().insetBy(kInset, kInset);
    std::uniform_real_distribution<float> unit(0, 1);
    auto& generator = scatterGenerator();
    for (ui::View* cell : cells) {
        float u1 = unit(generator), u2 = unit(generator), u3 = unit(generator);
        cell->setTransform(ui::AffineTransform::identity());
        cell->setFrame(
            { area.minX() + u1 * (area.width() - side), area.minY() + u2 * (area.height() - side), side, side });
        cell->setTransform(ui::AffineTransform::rotation(radians(u3 * 2 * kMaxTiltDegrees - kMaxTiltDegrees)));
    }
}

void CircularViewLayout::layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view)
{
    if (cells.empty())
        return;
    ui::Rect area = view.bounds().insetBy(kInset, kInset);
    float radius = std::min(area.width(), area.height()) / 2 - largestHalfDiagonal(cells);
    float n = static_cast<float>(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        float t = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / n;
        placeCell(*cells[k], { area.midX() + radius * std::cos(t), area.midY() + radius * std::sin(t) });
        float degrees = std::fmod(t * 180 / std::numbers::pi_v<float> + 90, 360.0f);
        cells[k]->setTransform(ui::AffineTransform::rotation(radians(degrees)));
    }
}
