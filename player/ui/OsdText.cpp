/*
 * Shows short messages over the picture and hides them by a repeating timer that needs two ticks:
 * the first marks the message as old, the second makes it transparent. A renewed message clears
 * the mark, so its time starts again.
 */
#include "player/ui/OsdText.h"

#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"

void OsdText::registerDefaults()
{
    foundation::Dictionary defaults;
    defaults[kOSDFontSizeMax] = foundation::Value(kOSDFontSizeMaxDefault);
    defaults[kOSDFontSizeMin] = foundation::Value(kOSDFontSizeMinDefault);
    defaults[kOSDAutoHideTime] = foundation::Value(kOSDAutoHideTimeDefault);
    foundation::UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

OsdText::OsdText(ui::Rect frame)
    : ui::Label(frame)
{
    // Must come before the interval is read below, so that the read has a registered default to
    // fall back on.
    registerDefaults();
    // Over the picture: only the text is drawn.
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setAlpha(0);
    setAutoHideTimeInterval(foundation::UserDefaults::standardUserDefaults().doubleForKey(kOSDAutoHideTime));
}

OsdText::~OsdText()
{
    // The timer's action points at this label.
    if (autoHideTimer_)
        autoHideTimer_->invalidate();
}

void OsdText::setAutoHideTimeInterval(double seconds)
{
    if (autoHideTimer_) {
        autoHideTimer_->invalidate();
        autoHideTimer_.reset();
    }
    // Written as a negation so that NaN is turned away as well.
    if (!(seconds > 0))
        return;
    autoHideTimeInterval_ = seconds;
    autoHideTimer_ = foundation::Timer::scheduledTimer(seconds / 2, true, [this](foundation::Timer&) { tryToHide(); });
}

void OsdText::tryToHide()
{
    // With 5 seconds the ticks are 2.5 apart: a message put up 1 second before a tick is marked
    // then and hidden 3.5 seconds after it appeared.
    if (shouldHide_)
        setAlpha(0);
    else
        shouldHide_ = true;
}

void OsdText::setStringValueOwnerUpdateTimer(const std::optional<std::string>& text, int owner, bool updateTimer)
{
    if (!active_)
        return;
    // A plain refresh neither replaces another owner's message nor prolongs its own, as the mark
    // stays untouched.
    if (updateTimer || (alpha() > 0 && owner == owner_)) {
        ui::View::performWithoutAnimation([&] {
            if (text)
                setText(*text);
            setAlpha(1.0f);
        });
    }
    if (updateTimer) {
        owner_ = owner;
        shouldHide_ = false;
    }
}
