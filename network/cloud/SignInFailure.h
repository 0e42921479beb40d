#pragma once
// What the user reads when a sign-in cannot reach its service: an alert titled "Cannot Sign In"
// with the reason in words, instead of a blank sign-in page or "Login Error" (which says the
// service refused the user name or password).

#include "platform/foundation/URLError.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <string>

constexpr const char* SIGN_IN_FAILURE_TITLE = "Cannot Sign In";

// Whether the error is the connection's (no answer from the service at all), not the service's
// answer nor a load that was called off.
bool is_connection_failure(const foundation::URLError& error);

// The reason in the user's language: no network connection at all, else what the connection met.
std::string connection_failure_text(const foundation::URLError& error);

// Shows the alert; the delegate (not owned, may be null) hears when it is dismissed.
std::shared_ptr<ui::AlertView> show_sign_in_failure(
    const foundation::URLError& error, ui::AlertViewDelegate* delegate = nullptr);
