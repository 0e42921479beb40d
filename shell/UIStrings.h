#pragma once
// The user-interface string table: one string file per language in the bundle, chosen at
// launch from the first preferred language.

#include <string>

constexpr int UI_STRING_COUNT = 90;
constexpr int UI_LANGUAGE_FILE_COUNT = 21;

extern unsigned language_index;
extern const char* const ui_language_files[UI_LANGUAGE_FILE_COUNT];
// Empty strings stand for the platform's null text.
extern std::string uiStrings[UI_STRING_COUNT];

// The index of a preferred-language code ("en", "zh-Hant", ...); 0 for any other code.
unsigned language_index_for_code(const std::string& code);
// Reads bundle_dir + the language's file into uiStrings from slot 0 on.
void load_ui_strings(unsigned language);
