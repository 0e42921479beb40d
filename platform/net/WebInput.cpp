/*
 * Translates touches, wheel turns and keys into events dispatched to one WPE view backend. A touch
 * starts undecided; passing the slop turns it into a drag until it ends, and only a touch that
 * ends undecided becomes a click. Wheel and drag share scroll().
 */
#include "platform/net/WebInput.h"

#include "platform/ui/ScrollView.h"

#include <wpe/wpe.h>

#include <glib.h>

#include <cmath>

namespace net {

namespace {

constexpr std::uint32_t kPrimaryButton = 1;

std::uint32_t eventTime()
{
    // Microseconds to milliseconds; the 32-bit value wraps after about 49.7 days.
    return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
}

void pointer(wpe_view_backend* backend, wpe_input_pointer_event_type type, ui::Point p, std::uint32_t state)
{
    wpe_input_pointer_event event { type, eventTime(), static_cast<int>(std::lround(p.x)),
        static_cast<int>(std::lround(p.y)), kPrimaryButton, state,
        state ? static_cast<std::uint32_t>(wpe_input_pointer_modifier_button1) : 0u };
    wpe_view_backend_dispatch_pointer_event(backend, &event);
}

} // namespace

void WebInput::touchBegan(ui::Point p)
{
    touching_ = true;
    dragging_ = false;
    start_ = last_ = p;
    pointer(backend_, wpe_input_pointer_event_type_motion, p, 0);
}

void WebInput::touchMoved(ui::Point p)
{
    if (!touching_)
        return;
    // From (0,0), a move to (5,6) is 7.8 away and ignored, while one to (6,8) is 10 away and
    // starts the drag. `last_` is still the start then, so the first scroll covers the whole
    // distance.
    if (!dragging_ && std::hypot(p.x - start_.x, p.y - start_.y) < kTapSlop)
        return;
    dragging_ = true;
    // The page follows the finger.
    scroll(p, p.x - last_.x, p.y - last_.y);
    last_ = p;
}

void WebInput::touchEnded(ui::Point p)
{
    if (touching_ && !dragging_)
        click(p);
    touching_ = false;
}

void WebInput::click(ui::Point p)
{
    pointer(backend_, wpe_input_pointer_event_type_motion, p, 0);
    pointer(backend_, wpe_input_pointer_event_type_button, p, 1);
    pointer(backend_, wpe_input_pointer_event_type_button, p, 0);
}

void WebInput::scroll(ui::Point p, float dx, float dy)
{
    wpe_input_axis_2d_event event {};
    // The 2d bit tells the receiver that `base` is the head of the larger 2d event, whose axis
    // fields it may then read.
    event.base.type = static_cast<wpe_input_axis_event_type>(
        wpe_input_axis_event_type_mask_2d | wpe_input_axis_event_type_motion_smooth);
    event.base.time = eventTime();
    event.base.x = static_cast<int>(std::lround(p.x));
    event.base.y = static_cast<int>(std::lround(p.y));
    event.x_axis = dx;
    event.y_axis = dy;
    wpe_view_backend_dispatch_axis_event(backend_, &event.base);
}

void WebInput::wheel(ui::Point p, float dx, float dy)
{
    scroll(p, dx * ui::ScrollView::kWheelStep, dy * ui::ScrollView::kWheelStep);
}

void WebInput::key(std::uint32_t keysym, std::uint32_t modifiers)
{
    // The release follows the press at once, so no key stays held.
    for (bool pressed : { true, false }) {
        wpe_input_keyboard_event event { eventTime(), keysym, 0, pressed, modifiers };
        wpe_view_backend_dispatch_keyboard_event(backend_, &event);
    }
}

} // namespace net
