#pragma once
// The on-screen message over the picture: one short text (a time, "Paused", a volume) that
// stays for a while after it was last renewed and then hides. Main thread only.

#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Timer;
}

// Registered user defaults of the movie screen's labels.
inline constexpr const char* kOSDFontSizeMax = "OSDFontSizeMax";
inline constexpr const char* kOSDFontSizeMin = "OSDFontSizeMin";
inline constexpr const char* kOSDAutoHideTime = "OSDAutoHideTime";
inline constexpr double kOSDFontSizeMaxDefault = 48.0;
inline constexpr double kOSDFontSizeMinDefault = 24.0;
inline constexpr double kOSDAutoHideTimeDefault = 5.0;

// Who put up the message shown.
inline constexpr int kOsdOwnerPosition = 1;
inline constexpr int kOsdOwnerStatus = 2;

class OsdText : public ui::Label {
public:
    explicit OsdText(ui::Rect frame = {});
    ~OsdText() override;

    // Registers the three label defaults (font sizes, display time) under the standard defaults.
    static void registerDefaults();

    // Shows `text` (nullopt keeps the current text) while active: always with `updateTimer`,
    // which also takes the label over for `owner` and starts the display time again; without
    // it only while the label is visible and `owner` put up the message shown.
    void setStringValueOwnerUpdateTimer(const std::optional<std::string>& text, int owner, bool updateTimer);

    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    int owner() const { return owner_; }
    bool shouldHide() const { return shouldHide_; }

    double autoHideTimeInterval() const { return autoHideTimeInterval_; }
    // Replaces the hide timer: one tick every `seconds` / 2, so a message stays between half the
    // interval and the whole of it. Zero or less: no timer, messages stay.
    void setAutoHideTimeInterval(double seconds);
    bool hasHideTimer() const { return autoHideTimer_ != nullptr; }

    // The hide timer's tick: hides the label when the last message has had a whole tick.
    void tryToHide();

private:
    bool active_ = false;
    int owner_ = kOsdOwnerStatus;
    bool shouldHide_ = true;
    double autoHideTimeInterval_ = 0;
    std::shared_ptr<foundation::Timer> autoHideTimer_;
};
