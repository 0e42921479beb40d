// The selection rule and the command dispatcher where no device is needed: the messages a
// command gives without a server or renderer, the words it accepts, and the directory stack.

#include "network/upnp/PLT_MicroMediaController.h"
#include "network/upnp/UPnPSelection.h"

#include <gtest/gtest.h>

namespace {

TEST(UPnPSelection, ExactNameFirstThenFirstSubstringElseNothing)
{
    // "Media" is a complete name and also part of "Media Center", so the exact match and the
    // substring match can disagree about it.
    const UPnPSelectionTable servers = { { "uuid:1", "Media" }, { "uuid:2", "Media Center" }, { "uuid:3", "NAS" } };
    const UPnPSelectionTable episodes = { { "7", "Episode 10" }, { "8", "Episode 1" } };
    // The expected choice is a zero-based index, while the printed listing counts from 1.
    const struct {
        const UPnPSelectionTable* table;
        const char* argument;
        std::optional<size_t> chosen;
    } cases[] = {
        { &servers, "", 0 },
        { &servers, "Center", 1 },
        { &servers, "Media", 0 },
        { &servers, "Media Center", 1 },
        { &servers, "NAS", 2 },
        { &servers, "media", std::nullopt }, // case-sensitive
        { &servers, "Nothing", std::nullopt },
        { &episodes, "Episode 1", 1 }, // not Episode 10, listed first
        { &episodes, "Episode", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(upnp_choose_by_name(*c.table, c.argument).index, c.chosen) << c.argument;
}

TEST(UPnPSelection, ListsEntriesUpToTheChoice)
{
    const UPnPSelectionTable servers = { { "uuid:1", "Media" }, { "uuid:2", "Media Center" }, { "uuid:3", "NAS" } };
    // The listing ends with the chosen entry: "Center" picks the second, so NAS is never printed.
    EXPECT_EQ(upnp_choose_by_name(servers, "Center").listing,
        "Select one of the following:\n1)\tMedia (uuid:1)\n2)\tMedia Center (uuid:2)\n");
    // With no match the whole table is printed before the message, so the user can see which names
    // were possible.
    EXPECT_EQ(upnp_choose_by_name(servers, "x").listing,
        "Select one of the following:\n1)\tMedia (uuid:1)\n2)\tMedia Center (uuid:2)\n3)\tNAS (uuid:3)\n"
        "No match for \"x\"\n");
    // An empty argument normally takes the first entry; with an empty table there is none, so the
    // index stays unset.
    UPnPSelection none = upnp_choose_by_name({}, "");
    EXPECT_FALSE(none.index);
    EXPECT_EQ(none.listing, "Select one of the following:\nNone available\n");
}

// The control point is never given to an engine, so nothing is discovered and each command meets
// the state of a fresh start.
class ControllerWithoutDevices : public ::testing::Test {
protected:
    // Returns what one command printed. Only one capture of standard output can be open at a time,
    // so calls must not be nested inside another capture.
    std::string run(const std::string& command, const std::string& argument = "")
    {
        testing::internal::CaptureStdout();
        controller.runCommand(command, argument);
        return testing::internal::GetCapturedStdout();
    }

    // Must be declared before the controller, which is initialized from it; members are built in
    // the order of declaration.
    std::shared_ptr<UPnPCtrlPoint> ctrlPoint = std::make_shared<UPnPCtrlPoint>("upnp:rootdevice");
    PLT_MicroMediaController controller { ctrlPoint };
};

TEST_F(ControllerWithoutDevices, CommandsSayWhatIsMissing)
{
    const std::string noServer = "No server selected, select one with setms\n";
    const std::string noRenderer = "No renderer selected, select one with setmr\n";
    const std::string noneFound = "Select one of the following:\nNone available\n";
    // The words are matched loosely in places: "ls\n" and "lsx" both act as "ls", and "seek"
    // carries its time inside the command itself, not in the argument. An empty command prints
    // nothing, not even the usage.
    const struct {
        const char* command;
        const char* argument;
        std::string output;
    } cases[] = {
        { "ls", "", noServer },
        { "ls\n", "", noServer },
        { "lsx", "", noServer },
        { "cd", "Movies", noServer },
        { "info", "clip", noServer },
        { "getms", "", noServer },
        { "setms", "", noneFound },
        { "setms\n", "Media", noneFound },
        { "setmr", "TV", noneFound },
        { "getmr", "", noRenderer },
        { "open", "clip", noRenderer },
        { "play", "", noRenderer },
        { "stop", "", noRenderer },
        { "seek 0:00:10", "", noRenderer },
        { "mute", "", noRenderer },
        { "unmute", "", noRenderer },
        { "cd ..", "", "Already at root\n" },
        { "pwd", "", "0/\n" },
        { "", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.command, c.argument), c.output) << '"' << c.command << '"';
    // None of the commands above reached a server, so no listing and no item record may have been
    // left behind.
    EXPECT_TRUE(controller.browseResults().empty());
    EXPECT_FALSE(controller.infoResult());
}

TEST_F(ControllerWithoutDevices, UnknownWordsPrintTheUsage)
{
    std::string usage = run("help");
    const char* commands[] = { "quit", "exit", "setms", "getms", "ls", "info", "cd", "cd ..", "pwd", "setmr", "getmr",
        "open", "play", "stop", "seek", "mute", "unmute", "help" };
    // Each search starts where the previous one matched, so the loop checks the order of the
    // commands as well as their presence.
    size_t at = usage.find("The available commands are:");
    ASSERT_NE(at, std::string::npos);
    for (const char* command : commands) {
        // The leading blanks keep "mute" from matching inside "unmute", and the trailing one keeps
        // a command from matching a longer word.
        size_t next = usage.find(std::string("    ") + command + " ", at);
        ASSERT_NE(next, std::string::npos) << command << " missing or out of order";
        at = next;
    }
    EXPECT_NE(usage.find("setms   : *"), std::string::npos);

    // "quit" appears in the usage but is not handled by the dispatcher, and unlike "lsx" the word
    // "cdx" is refused. The unknown word is printed back unchanged, even when it is just a line
    // feed.
    for (const char* word : { "LS", "quit", "cdx", "\n" })
        EXPECT_EQ(run(word), "Unrecognized command: " + std::string(word) + "\n" + usage) << word;
}

TEST_F(ControllerWithoutDevices, RefusesArgumentsLongerThanTheBuffer)
{
    // One byte of the buffer is reserved for the terminator, so this is the longest argument that
    // is accepted.
    std::string longest(PLT_MicroMediaController::kArgumentBufferSize - 1, 'a');
    EXPECT_EQ(run("setms", longest), "Select one of the following:\nNone available\n");
    // One character more has to be refused as a whole: a shortened name could match a different
    // device.
    std::string output = run("setms", longest + "a");
    EXPECT_NE(output.find("Argument too long"), std::string::npos) << output;
    EXPECT_EQ(output.find("Select one"), std::string::npos) << "a refused command does nothing";
}

} // namespace
