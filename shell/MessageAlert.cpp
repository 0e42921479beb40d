/*
 * Builds a one-button alert, shows it at once and returns it; the button's text comes from the
 * string table, with a fixed fallback.
 */
#include "shell/MessageAlert.h"

#include "shell/ProgressAlert.h"

namespace {
constexpr int kOKString = 23;
} // namespace

std::shared_ptr<ui::AlertView> show_message_alert(
    const std::string& title, const std::string& message, ui::AlertViewDelegate* delegate)
{
    auto alert = std::make_shared<ui::AlertView>(title, message, delegate, ui_string_or(kOKString, "OK"));
    alert->show();
    return alert;
}
