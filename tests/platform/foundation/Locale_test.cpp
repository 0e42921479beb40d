/*
 * Checks how the locale variables of the environment become an ordered list of languages without
 * duplicates. Each table row is applied to the process environment, then preferredLanguages() is
 * called and must see the new values, so a result kept from an earlier call would fail.
 */
#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

using foundation::preferredLanguages;

namespace {

// A null pointer means the variable is not set, while "" means set but empty. Both must give the
// same result.
struct Environment {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
};

// Null entries are unset explicitly, since the rows run in one process and a value from the row
// before would otherwise remain.
void apply(const Environment& env)
{
    const std::pair<const char*, const char*> vars[] = { { "LANGUAGE", env.language }, { "LC_ALL", env.lcAll },
        { "LC_MESSAGES", env.lcMessages }, { "LANG", env.lang } };
    for (const auto& [name, value] : vars) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
}

TEST(Locale, PreferredLanguagesFromTheEnvironment)
{
    using L = std::vector<std::string>;
    // Example: "de:fr_FR:de_AT" gives de and fr and drops the second de; it_IT and ja_JP add it
    // and ja; fr_CA repeats fr and is dropped. "en" stands in only when nothing else is left, so
    // the Korean row yields just "ko". A region matters only where it changes the result: zh_TW
    // becomes zh-Hant, pt_PT stays pt-PT, pt_BR becomes pt.
    struct Case {
        Environment env;
        L expected;
    } cases[] = {
        { { nullptr, nullptr, nullptr, nullptr }, L { "en" } },
        { { nullptr, nullptr, nullptr, "fr_FR.UTF-8" }, L { "fr" } },
        { { nullptr, nullptr, nullptr, "de_DE@euro" }, L { "de" } },
        { { nullptr, nullptr, nullptr, "C" }, L { "en" } },
        { { nullptr, "POSIX", nullptr, "C.UTF-8" }, L { "en" } },
        { { "", "", "", "" }, L { "en" } },
        { { nullptr, nullptr, nullptr, "zh_CN.UTF-8" }, L { "zh-Hans" } },
        { { nullptr, nullptr, nullptr, "zh_SG" }, L { "zh-Hans" } },
        { { nullptr, nullptr, nullptr, "zh" }, L { "zh-Hans" } },
        { { nullptr, nullptr, nullptr, "zh_TW.Big5" }, L { "zh-Hant" } },
        { { nullptr, nullptr, nullptr, "zh_HK.UTF-8" }, L { "zh-Hant" } },
        { { nullptr, nullptr, nullptr, "zh_MO" }, L { "zh-Hant" } },
        { { nullptr, nullptr, nullptr, "pt_PT.UTF-8" }, L { "pt-PT" } },
        { { nullptr, nullptr, nullptr, "pt_BR.UTF-8" }, L { "pt" } },
        { { nullptr, nullptr, nullptr, "pt" }, L { "pt" } },
        { { nullptr, nullptr, nullptr, "EN_us" }, L { "en" } },
        // Order: LANGUAGE's entries, then LC_ALL, LC_MESSAGES, LANG; no duplicates.
        { { "de:fr_FR:de_AT", "it_IT.UTF-8", "ja_JP.UTF-8", "fr_CA.UTF-8" }, L { "de", "fr", "it", "ja" } },
        { { "::pt_PT:C:", nullptr, nullptr, "pt_BR" }, L { "pt-PT", "pt" } },
        { { nullptr, "C", "es_ES.UTF-8", "en_GB.UTF-8" }, L { "es", "en" } },
        // Whatever is not a locale name is left out.
        { { "/etc/passwd:x1:1234", nullptr, nullptr, "ko_KR.UTF-8" }, L { "ko" } },
    };
    for (const auto& c : cases) {
        apply(c.env);
        SCOPED_TRACE(std::string("LANGUAGE=") + (c.env.language ? c.env.language : "-") + " LC_ALL="
            + (c.env.lcAll ? c.env.lcAll : "-") + " LC_MESSAGES=" + (c.env.lcMessages ? c.env.lcMessages : "-")
            + " LANG=" + (c.env.lang ? c.env.lang : "-"));
        EXPECT_EQ(preferredLanguages(), c.expected);
    }
}

} // namespace
