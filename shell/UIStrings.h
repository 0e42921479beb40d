#pragma once
// The user-interface string table: one string file per language in the bundle, chosen at
// launch from the first preferred language.

#include <cstddef>
#include <string>

constexpr int UI_STRING_COUNT = 90;
constexpr int UI_LANGUAGE_FILE_COUNT = 21;
constexpr size_t UI_STRING_MAX_BYTES = 255;

extern unsigned language_index;
extern const char* const ui_language_files[UI_LANGUAGE_FILE_COUNT];
// Empty strings stand for the platform's null text.
extern std::string uiStrings[UI_STRING_COUNT];

// The index of a preferred-language code ("en", "zh-Hant", ...); 0 for any other code.
unsigned language_index_for_code(const std::string& code);
// The file name (with its leading "/") for a language index; any index above 20 gives "/vit.xml".
const char* ui_language_file(unsigned language);
// Sets language_index from the first preferred language's code and writes "LANG = <code>"
// to the system log.
void select_ui_language(const std::string& code);
// Reads bundle_dir + the language's file into uiStrings from slot 0 on: one slot per text line;
// lines containing "#" and empty lines take none; a line longer than UI_STRING_MAX_BYTES or
// not valid UTF-8 takes its slot and leaves it empty; lines past the 90th are ignored. A
// missing file leaves the table untouched.
void load_ui_strings(unsigned language);
