#pragma once
// Hands the toolkit's input to one page of the engine: a touch that stays put is a click, one
// that moves past a slop scrolls the page like a finger; the wheel scrolls; editing keys go in
// as the keys they stand for.

#include "platform/ui/Geometry.h"

#include <cstdint>

struct wpe_view_backend;

namespace net {

class WebInput {
public:
    explicit WebInput(wpe_view_backend* backend)
        : backend_(backend)
    {
    }

    void touchBegan(ui::Point p);
    void touchMoved(ui::Point p);
    void touchEnded(ui::Point p);
    void touchCancelled() { touching_ = false; }
    void click(ui::Point p);
    // Moves the page's content by `dx`, `dy` points (positive: right and down, as a wheel turned
    // up does) with the pointer at `p`.
    void scroll(ui::Point p, float dx, float dy);
    // The wheel turned by `dx`, `dy` steps, with the pointer at `p`.
    void wheel(ui::Point p, float dx, float dy);
    // An X keysym pressed and released, with the engine's modifier bits.
    void key(std::uint32_t keysym, std::uint32_t modifiers = 0);

    // A finger that moves less than this is a tap.
    static constexpr float kTapSlop = 8;

private:
    wpe_view_backend* backend_;
    bool touching_ = false;
    bool dragging_ = false;
    ui::Point start_;
    ui::Point last_;
};

} // namespace net
