#pragma once
// What every keychain store must do, checked on a store the caller made.

#include "platform/security/Keychain.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// The secret of a found item, or nullopt: a failed expectation, never a crash, when the item
// is missing.
std::optional<std::string> secretOf(const std::optional<security::KeychainItem>& item);

void checkGenericPasswords(security::Keychain& keychain);
void checkInternetPasswords(security::Keychain& keychain);
// `open` gives the store again (a reopened one, for a store kept outside the process).
void checkReplacingInternetPasswords(const std::function<std::unique_ptr<security::Keychain>()>& open);

} // namespace testsupport
