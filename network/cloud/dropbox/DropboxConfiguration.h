#pragma once
// Whether the build's Dropbox settings can work: the application key and secret are letters
// and digits (the key not empty), the root is set, and the application's first URL scheme is
// "db-" + the key, so the sign-in's redirect reaches the application.

#include <optional>
#include <string>

// The first failing setting's message; nothing when all are right.
std::optional<std::string> dropbox_configuration_problem(
    const std::string& key, const std::string& secret, const std::string& root, const std::string& firstURLScheme);

// The first URL scheme of the first URL type in the bundle's Info.plist; "" when there is none.
std::string bundle_first_url_scheme();

constexpr const char* kDropboxConfigurationAlertTitle = "Error Configuring Session";
