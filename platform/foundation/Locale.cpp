/*
 * Turns the locale settings of the environment into an ordered list of language tags.
 * preferredLanguages() feeds each value to add(), which reduces it with languageOf() and drops
 * empty results and repeats, so the first mention of a language sets its place. Nothing is cached:
 * each call reads the environment again.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace foundation {

namespace {

constexpr const char* fallbackLanguage = "en";

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isLetters(const std::string& s, size_t minimum, size_t maximum)
{
    return s.size() >= minimum && s.size() <= maximum
        && std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// "fr_FR.UTF-8" -> "fr", "zh_TW" -> "zh-Hant", "pt_PT" -> "pt-PT"; empty for "C", "POSIX"
// and whatever is not a locale name.
std::string languageOf(std::string locale)
{
    // Cuts off the encoding and the modifier: "ca_ES@valencia" becomes "ca_ES".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return "";
    size_t separator = locale.find_first_of("_-");
    std::string language = asciiLowercase(locale.substr(0, separator));
    std::string rest = separator == std::string::npos ? "" : locale.substr(separator + 1);
    std::string region = upper(rest.substr(0, rest.find_first_of("_-")));
    if (!isLetters(language, 2, 3))
        return "";
    if (language == "zh") {
        // The second part may be a script instead of a country: "zh_Hant_HK" gives "HANT" here and
        // counts as traditional, "zh_SG" falls through to simplified.
        if (asciiLowercase(region) == "hant" || region == "TW" || region == "HK" || region == "MO")
            return "zh-Hant";
        return "zh-Hans";
    }
    if (language == "pt")
        return region == "PT" ? "pt-PT" : "pt";
    return language;
}

void add(std::vector<std::string>& languages, const std::string& locale)
{
    std::string language = languageOf(locale);
    if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end())
        languages.push_back(language);
}

} // namespace

std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string entries = list;
        size_t start = 0;
        // An end at the last character sets start to size + 1, which stops the loop: for "fr:en"
        // start runs 0, 3, 6.
        while (start <= entries.size()) {
            size_t end = entries.find(':', start);
            if (end == std::string::npos)
                end = entries.size();
            add(languages, entries.substr(start, end - start));
            start = end + 1;
        }
    }
    // These add to LANGUAGE and do not replace it: "de" there with LANG "fr_FR.UTF-8" gives "de",
    // "fr".
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(name))
            add(languages, value);
    }
    if (languages.empty())
        languages.push_back(fallbackLanguage);
    return languages;
}

} // namespace foundation
