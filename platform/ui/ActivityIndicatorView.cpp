/*
 * Draws a wheel of fading spokes and turns it with a repeating timer. startAnimating creates the
 * timer, whose callback moves phase_ on by one spoke and asks for a redraw, and drawRect derives
 * each spoke's opacity from how far it lies behind phase_. The timer doubles as the running flag:
 * stopAnimating drops it, and the hiding rules test it.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace ui {

namespace {
// A twelfth of a turn this often, in seconds.
constexpr double kStepInterval = 1.0 / 12;

Size sizeFor(ActivityIndicatorViewStyle style)
{
    return style == ActivityIndicatorViewStyle::whiteLarge ? Size { 37, 37 } : Size { 20, 20 };
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect({ 0, 0 }, sizeFor(style)))
    , style_(style)
{
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
    setHidden(true);
    setNeedsDisplay();
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    // The timer's callback captures this, so it must not fire once the view is gone.
    if (timer_)
        timer_->invalidate();
}

Color ActivityIndicatorView::color() const
{
    return style_ == ActivityIndicatorViewStyle::gray ? Color::gray(0.4f) : Color::white();
}

void ActivityIndicatorView::startAnimating()
{
    if (timer_)
        return;
    setHidden(false);
    timer_ = foundation::Timer::scheduledTimer(kStepInterval, true, [this](foundation::Timer&) {
        phase_ = (phase_ + 1) % kSpokes;
        setNeedsDisplay();
    });
    setNeedsDisplay();
    // Drawn at once: the caller may hold the main thread for a while next.
    if (Window* w = window())
        w->display();
}

void ActivityIndicatorView::stopAnimating()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h)
{
    hidesWhenStopped_ = h;
    if (h && !timer_)
        setHidden(true);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle s)
{
    style_ = s;
    Rect f = frame();
    // Resizes around the old centre: a 20 by 20 frame at 100, 100 becomes 37 by 37 at 91.5, 91.5.
    setFrame(
        { f.midX() - sizeFor(s).width / 2, f.midY() - sizeFor(s).height / 2, sizeFor(s).width, sizeFor(s).height });
    setNeedsDisplay();
}

void ActivityIndicatorView::drawRect(gfx::Context& c, Rect)
{
    Rect b = bounds();
    float r = std::min(b.width(), b.height()) / 2;
    Point centre { b.midX(), b.midY() };
    c.setLineCap(gfx::LineCap::round);
    c.setLineWidth(std::max(2.0f, r / 4.5f));
    for (int i = 0; i < kSpokes; ++i) {
        // Angle zero points right, so a quarter turn is taken off to put spoke 0 at the top.
        float angle = float(2 * M_PI) * i / kSpokes - float(M_PI / 2);
        // Steps since spoke i was the brightest; adding kSpokes keeps the value from going
        // negative. With phase_ at 2, spoke 1 has age 1 and alpha 0.9375, while spoke 3 has age 11
        // and alpha 0.3125.
        int age = (phase_ - i + kSpokes) % kSpokes;
        Color col = color();
        c.setStrokeColor(col.withAlpha(1.0f - 0.75f * age / kSpokes));
        c.beginPath();
        c.moveTo(centre.x + std::cos(angle) * r * 0.45f, centre.y + std::sin(angle) * r * 0.45f);
        c.addLineTo(centre.x + std::cos(angle) * r * 0.9f, centre.y + std::sin(angle) * r * 0.9f);
        c.strokePath();
    }
}

} // namespace ui
