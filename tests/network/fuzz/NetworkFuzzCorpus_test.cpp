/*
 * Runs the checks shared with the fuzz targets over files on disk, as ordinary gtest cases. A
 * target's name doubles as the name of its corpus folder, and both tests turn it into a path
 * through the same helper. The first test hands each file of a folder to the target's check. The
 * second reads one named seed per target and asks for a specific parsed result, because a check
 * can also return true for input its parser refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/network/fuzz/targets/CloudReplyChecks.h"
#include "tests/network/fuzz/targets/DidlChecks.h"
#include "tests/network/fuzz/targets/FtpCommandChecks.h"
#include "tests/network/fuzz/targets/MultipartChecks.h"
#include "tests/network/fuzz/targets/SavedFileChecks.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using Check = std::function<bool(const uint8_t*, size_t)>;

fs::path corpusOf(const std::string& target)
{
    return fs::path(testsupport::sourceDir()) / "tests/network/fuzz/targets/corpus" / target;
}

bool check(const Check& check, const std::string& bytes)
{
    // The size travels with the pointer, so zero bytes inside a corpus file reach the check
    // instead of ending it.
    return check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Replays each network fuzz target's corpus (the seeds and the inputs that once found a
// fault) through the target's own check, so a regression shows in the ordinary test run.
TEST(NetworkFuzzCorpus, Replays)
{
    const struct {
        const char* name;
        Check check;
    } targets[] = {
        { "fuzz_multipart", netfuzz::multipartIsSound },
        { "fuzz_ftp_command", netfuzz::ftpCommandsAreSound },
        { "fuzz_didl", netfuzz::didlIsSound },
        { "fuzz_cloud_json", netfuzz::cloudJsonIsSound },
        { "fuzz_cloud_xml", netfuzz::cloudXmlIsSound },
        { "fuzz_saved_lists", netfuzz::savedListsAreSound },
        { "fuzz_property_list", netfuzz::propertyListIsSound },
    };
    for (const auto& target : targets) {
        size_t files = 0;
        // A missing folder makes the iterator throw, which ends the test before the later targets
        // are replayed.
        for (const auto& item : fs::directory_iterator(corpusOf(target.name))) {
            EXPECT_TRUE(check(target.check, testsupport::readFile(item.path().string())))
                << target.name << ": " << item.path();
            ++files;
        }
        // Without this count an empty folder would pass with nothing checked.
        EXPECT_GT(files, 0u) << target.name;
    }
}

// The seeds reach past the first refusal of their parser: a corpus that every parser turns
// away at once would fuzz nothing but that refusal.
TEST(NetworkFuzzCorpus, SeedsReachTheParsers)
{
    const struct {
        const char* target;
        const char* seed;
        std::function<bool(const std::string&)> reaches;
    } seeds[] = {
        { "fuzz_multipart", "browser-upload",
            [](const std::string& bytes) {
                const size_t lineEnd = bytes.find('\n');
                auto boundary = MultipartReader::headerParameter(bytes.substr(0, lineEnd), "boundary");
                netfuzz::MultipartRecorder recorder;
                bool finished = false;
                // Skips the line feed and the block-size byte after it: with the line feed at 40,
                // the body starts at 42. The size byte goes unused here, as the block is fixed at
                // 7.
                const std::string body = bytes.substr(lineEnd + 2);
                // `finished` is set inside readInBlocks, so it has to be tested after that call.
                return boundary && netfuzz::readInBlocks(*boundary, body, 7, recorder, finished) && finished
                    && recorder.events().find("<Fclip.mp4>") == 0;
            } },
        { "fuzz_ftp_command", "ports",
            [](const std::string& bytes) {
                // Byte 0 picks the folder, so the command starts at 1 and its length is one less
                // than the position of CR LF.
                auto words = ftp::commandWords(bytes.substr(1, bytes.find("\r\n") - 1));
                // PORT sends the port as two decimal bytes, high first: 7,208 gives 7 * 256 + 208
                // = 2000.
                return words && ftp::portOfPortArgument(*words) == 2000;
            } },
        { "fuzz_didl", "minidlna-browse",
            [](const std::string& bytes) {
                auto objects = upnp::parseDidlLite(bytes);
                // The size test comes first so that at(1) cannot throw. A non-empty didl means
                // didlIsSound goes on to its read-back comparison for this object.
                return objects && objects->size() == 3 && objects->at(1).resources.size() == 1
                    && !objects->at(1).didl.empty();
            } },
        { "fuzz_cloud_json", "listing",
            [](const std::string& bytes) {
                auto listing = cloudjson::parseObjectWithArray(bytes, "entries");
                return listing && listing->array->size() == 2;
            } },
        { "fuzz_cloud_xml", "soap",
            [](const std::string& bytes) { return cloudxml::Document::parse(bytes).has_value(); } },
        { "fuzz_saved_lists", "lists",
            [](const std::string& bytes) {
                // The check must run first: it writes these bytes to all three list files and
                // loads them into the global lists, whose heads are then tested. One seed
                // therefore has to hold both local paths and URLs.
                return netfuzz::savedListsAreSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())
                    && playlist_list.first && streaming_list.first;
            } },
        { "fuzz_property_list", "binary",
            [](const std::string& bytes) { return foundation::PropertyList::parse(bytes).has_value(); } },
    };
    for (const auto& seed : seeds)
        EXPECT_TRUE(seed.reaches(testsupport::readFile((corpusOf(seed.target) / seed.seed).string())))
            << seed.target << "/" << seed.seed;
}

} // namespace
