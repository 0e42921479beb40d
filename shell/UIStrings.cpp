/*
 * Turns a preferred-language code into an index, the index into a file name, and the lines of that
 * file into the entries of uiStrings. The texts carry no keys, so a text is identified only by its
 * position among the lines that count. load_ui_strings works on the index it is given, so
 * language_index has to be set by select_ui_language before a caller passes it on.
 */
#include "shell/UIStrings.h"

#include "platform/foundation/StringEncoding.h"
#include "platform/foundation/SystemLog.h"
#include "shell/PathTable.h"
#include "shell/TrimmedLine.h"

#include <fstream>
#include <string_view>

unsigned language_index = 0;

// The order is fixed by the indices in kLanguageCodes: inserting or moving a name here gives other
// languages the wrong file.
const char* const ui_language_files[UI_LANGUAGE_FILE_COUNT] = {
    "/en.xml",
    "/kr.xml",
    "/jp.xml",
    "/ch.xml",
    "/cht.xml",
    "/fr.xml",
    "/de.xml",
    "/ru.xml",
    "/sp.xml",
    "/it.xml",
    "/swd.xml",
    "/pt-br.xml",
    "/nl.xml",
    "/po.xml",
    "/rs.xml",
    "/hu.xml",
    "/danish.xml",
    "/gr.xml",
    "/slovak.xml",
    "/solvenia.xml",
    "/tur.xml",
};

std::string uiStrings[UI_STRING_COUNT];

namespace {

constexpr const char* kLanguageFileBeyondTable = "/vit.xml";

struct LanguageCode {
    const char* code;
    // Counts from 0 in ui_language_files, so "pt" with 11 reads "/pt-br.xml"; 21, used by "vi",
    // lies one past the table and reaches kLanguageFileBeyondTable.
    unsigned index;
};

// Codes are compared whole and case-sensitively: "en-GB" is not "en" and falls back to 0.
// "sk" reads the Slovak file, the one file of the table written for it.
constexpr LanguageCode kLanguageCodes[] = {
    { "en", 0 },
    { "ko", 1 },
    { "ja", 2 },
    { "zh-Hans", 3 },
    { "zh-Hant", 4 },
    { "fr", 5 },
    { "de", 6 },
    { "ru", 7 },
    { "es", 8 },
    { "it", 9 },
    { "pt", 11 },
    { "nl", 12 },
    { "pl", 13 },
    { "hu", 15 },
    { "da", 16 },
    { "sk", 18 },
    { "tr", 20 },
    { "vi", 21 },
};

} // namespace

const char* ui_language_file(unsigned language)
{
    return language < UI_LANGUAGE_FILE_COUNT ? ui_language_files[language] : kLanguageFileBeyondTable;
}

unsigned language_index_for_code(const std::string& code)
{
    for (const LanguageCode& entry : kLanguageCodes)
        if (code == entry.code)
            return entry.index;
    return 0;
}

void select_ui_language(const std::string& code)
{
    foundation::NSLog("LANG = %s\n", code.c_str());
    language_index = language_index_for_code(code);
}

void load_ui_strings(unsigned language)
{
    const std::string path = std::string(bundle_dir) + ui_language_file(language);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;

    // Slots beyond the last line of a shorter file are not cleared and keep what an earlier load
    // put there.
    int slot = 0;
    int lineNumber = 0;
    std::string line;
    // The slot is tested first, so a full table ends the loop before another line is read or
    // written.
    while (slot < UI_STRING_COUNT && std::getline(file, line)) {
        ++lineNumber;
        // A "#" anywhere drops the whole line, even one that follows text.
        if (line.find('#') != std::string::npos)
            continue;
        // This view points into line, which the next getline overwrites, so the table stores a
        // copy. The size limit applies to the trimmed bytes.
        const std::string_view text = trimmed(line);
        if (text.empty())
            continue;
        // An unusable line still takes its slot, so the texts after it keep their indices.
        if (text.size() > UI_STRING_MAX_BYTES) {
            foundation::NSLog("UI strings: line %d of %s is %zu bytes long, at most %zu fit; slot %d stays empty",
                lineNumber, path.c_str(), text.size(), UI_STRING_MAX_BYTES, slot);
            uiStrings[slot++].clear();
            continue;
        }
        if (!foundation::isValidUTF8(text)) {
            uiStrings[slot++].clear();
            continue;
        }
        uiStrings[slot++] = std::string(text);
    }
}
