// What the alert of a failed playback shows: the item's name, and the reason in every language
// the bundle has.

#include "player/ui/PlaybackFailureAlert.h"

#include "platform/foundation/Bundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

TEST(PlaybackFailureTexts, TheNameIsTheLastComponentWithoutSecretsOrEscapes)
{
    struct Case {
        const char* item;
        const char* name;
    };
    const Case cases[] = {
        { "/home/u/Documents/Media/clip one.mkv", "clip one.mkv" },
        { "/home/u/Documents/100%25.mkv", "100%25.mkv" }, // a file name is taken as it is
        { "http://user:secret@127.0.0.1:8000/films/live%20one.ts?token=t0k3n#start", "live one.ts" },
        { "http://127.0.0.1:8000/films/%FF.ts", "%FF.ts" }, // no valid text once decoded
        { "smb://server/share/film.avi", "film.avi" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(played_item_name(c.item), c.name) << c.item;
}

TEST(PlaybackFailureTexts, EveryLanguageOfTheBundleSaysEveryReason)
{
    const PlaybackFailure failures[]
        = { PlaybackFailure::unreadable, PlaybackFailure::notFound, PlaybackFailure::noAnswer,
              PlaybackFailure::unreachable, PlaybackFailure::unsupported, PlaybackFailure::connectionLost };
    EXPECT_EQ(playback_failure_text(PlaybackFailure::none), "");
    std::optional<std::string> saved;
    if (const char* language = std::getenv("LANGUAGE"))
        saved = language;
    foundation::Bundle bundle(testsupport::bundleDir());
    int languages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::bundleDir())) {
        const std::string folder = entry.path().filename();
        if (!folder.ends_with(".lproj"))
            continue;
        const std::string language = folder.substr(0, folder.size() - 6);
        languages++;
        setenv("LANGUAGE", language.c_str(), 1);
        for (PlaybackFailure failure : failures) {
            const std::string english = playback_failure_text(failure);
            ASSERT_FALSE(english.empty());
            const std::string shown = bundle.localizedString(english);
            if (language == "en")
                EXPECT_EQ(shown, english);
            else
                EXPECT_NE(shown, english) << language << " has no translation of \"" << english << "\"";
        }
    }
    if (saved)
        setenv("LANGUAGE", saved->c_str(), 1);
    else
        unsetenv("LANGUAGE");
    EXPECT_GT(languages, 1);
}

} // namespace
