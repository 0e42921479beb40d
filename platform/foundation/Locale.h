#pragma once
// The user's preferred languages, as the platform names them ("en", "fr", "zh-Hans", ...).

#include <string>
#include <vector>

namespace foundation {

// From LANGUAGE (each entry of its colon list), LC_ALL, LC_MESSAGES and LANG, in that order,
// without duplicates: "fr_FR.UTF-8" gives "fr", "zh_CN" "zh-Hans", "zh_TW" "zh-Hant", "pt_PT"
// "pt-PT", "pt_BR" "pt"; "C", "POSIX" and empty values are skipped. Never empty: falls back
// to "en".
std::vector<std::string> preferredLanguages();

} // namespace foundation
