#pragma once
// The grid's arrangements of its cells. Each resets a cell's transform before it places the
// cell, and gives every cell the idiom's cell size; the grid runs them inside one animation.

#include "platform/ui/View.h"

#include <memory>
#include <vector>

class ViewLayout {
public:
    virtual ~ViewLayout() = default;
    // A new layout of the class it is called on.
    template <typename Layout> static std::unique_ptr<ViewLayout> viewLayout() { return std::make_unique<Layout>(); }
    // Places `cells` (in their order) inside `view`'s bounds; the base places nothing.
    virtual void layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view);
};

// Rows from the left edge, wrapping at the right edge.
class WrappedViewLayout : public ViewLayout {
public:
    static constexpr float kMargin = 10;
    void layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view) override;
};

// A figure eight around the centre.
class LoopViewLayout : public ViewLayout {
public:
    static constexpr float kInset = 10;
    void layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view) override;
};

// Random places, each cell tilted by up to 30 degrees either way.
class ScatterViewLayout : public ViewLayout {
public:
    static constexpr float kInset = 10;
    static constexpr float kMaxTiltDegrees = 30;
    void layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view) override;
};

// A circle, each cell's top pointing away from the centre.
class CircularViewLayout : public ViewLayout {
public:
    static constexpr float kInset = 10;
    void layoutSubviewsOfView(const std::vector<ui::View*>& cells, ui::View& view) override;
};
