#pragma once
// An alert that only tells something: a title, a message and one "OK" button in the user's
// language.

#include "platform/ui/AlertView.h"

#include <memory>
#include <string>

// Shows it over the key window, which holds it while it shows; the delegate (not owned, may be
// null) hears when it is dismissed.
std::shared_ptr<ui::AlertView> show_message_alert(
    const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate = nullptr);
