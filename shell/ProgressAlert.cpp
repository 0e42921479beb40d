/*
 * Assembles the progress alert: a message of blank lines reserves the space over which the bar and
 * the label are laid as subviews, all before the alert is shown. The returned struct shares
 * ownership of the three, so the caller can update the bar and text during the transfer.
 */
#include "shell/ProgressAlert.h"

#include "shell/UIStrings.h"

namespace {
// Blank lines make room for the bar and the text under the title.
constexpr const char* kRoomForProgress = "\n \n \n";
constexpr int kCancelButtonString = 16;
const ui::Rect kBarFrame { 30, 80, 225, 20 };
constexpr float kLabelFontSize = 12;
} // namespace

// The range test precedes the lookup, so a slot of -1 gives the fallback. The result is a
// reference, possibly to `fallback` itself, so a temporary passed there must not be used beyond
// the calling expression.
const std::string& ui_string_or(int slot, const std::string& fallback)
{
    return slot >= 0 && slot < UI_STRING_COUNT && !uiStrings[slot].empty() ? uiStrings[slot] : fallback;
}

ProgressAlert show_progress_alert(
    const std::string& title, ui::AlertViewDelegate* delegate, int tag, ui::Rect labelFrame)
{
    static const std::string cancel = "Cancel";
    ProgressAlert p;
    p.alert
        = std::make_shared<ui::AlertView>(title, kRoomForProgress, delegate, ui_string_or(kCancelButtonString, cancel));
    p.alert->setTag(tag);
    p.bar = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::bar);
    p.bar->setFrame(kBarFrame);
    p.alert->addSubview(p.bar);
    p.label = std::make_shared<ui::Label>(labelFrame);
    p.label->setBackgroundColor(ui::Color::clear());
    p.label->setTextColor(ui::Color::white());
    p.label->setFont(gfx::Font::systemFont(kLabelFontSize));
    p.label->setTag(ProgressAlert::kLabelTag);
    p.alert->addSubview(p.label);
    p.alert->show();
    return p;
}
