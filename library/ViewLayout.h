#pragma once
// The grid's arrangements of its cells. They place where each item's cell goes, whether the
// cell is built or not, so a grid of thousands builds only the cells that show. Each resets a
// cell's rotation before it places the cell, and gives every cell the idiom's cell size.

#include "platform/ui/View.h"

#include <memory>
#include <vector>

// Where one item's cell goes: its centre, its upright size and its rotation.
struct CellPlacement {
    ui::Point center;
    ui::Size size;
    ui::AffineTransform transform = ui::AffineTransform::identity();

    // The box the cell covers, as the cell's frame would be.
    ui::Rect frame() const;
    // Gives `cell` this place, as one change of its transform, frame and transform again.
    void applyTo(ui::View& cell) const;
};

class ViewLayout {
public:
    virtual ~ViewLayout() = default;
    // A new layout of the class it is called on.
    template <typename Layout> static std::unique_ptr<ViewLayout> viewLayout() { return std::make_unique<Layout>(); }
    // Places `cells` (in their order, each as it was placed last) inside `bounds`; the base
    // places nothing.
    virtual void layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds);
};

// Rows from the left edge, wrapping at the right edge.
class WrappedViewLayout : public ViewLayout {
public:
    static constexpr float kMargin = 10;
    void layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds) override;
};

// A figure eight around the centre.
class LoopViewLayout : public ViewLayout {
public:
    static constexpr float kInset = 10;
    void layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds) override;
};

// Random places, each cell tilted by up to 30 degrees either way.
class ScatterViewLayout : public ViewLayout {
public:
    static constexpr float kInset = 10;
    static constexpr float kMaxTiltDegrees = 30;
    void layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds) override;
};

// A circle, each cell's top pointing away from the centre.
class CircularViewLayout : public ViewLayout {
public:
    static constexpr float kInset = 10;
    void layoutCells(std::vector<CellPlacement>& cells, ui::Rect bounds) override;
};
