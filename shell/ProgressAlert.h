#pragma once
// The alert of a long transfer: a progress bar and a line of text under the title, and one
// cancel button ("Cancel" in the user's language) at index 0.

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

#include <memory>
#include <string>

struct ProgressAlert {
    static constexpr int kLabelTag = 2;
    std::shared_ptr<ui::AlertView> alert;
    std::shared_ptr<ui::ProgressView> bar;
    std::shared_ptr<ui::Label> label;
};

// Builds and shows it; `labelFrame` places the text line in the alert.
ProgressAlert show_progress_alert(
    const std::string& title, ui::AlertViewDelegate* delegate, int tag, ui::Rect labelFrame);

// The interface string of `slot`, or `fallback` while the string table lacks it.
const std::string& ui_string_or(int slot, const std::string& fallback);
