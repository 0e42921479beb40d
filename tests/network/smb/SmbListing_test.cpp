/*
 * Checks how raw server entries become a listing and how paths become library addresses. A helper
 * plays back fixed readings through a callback, so the ordering and workgroup rules run without a
 * server, while the other tests call the path functions directly on small tables. Each test builds
 * its own data and shares nothing with the others, so they can run in any order. The two size
 * limits matter most: an address that exceeds its limit is refused with an error and never
 * shortened.
 */
#include "network/smb/SmbListing.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Names = std::vector<std::string>;

// Feeds a fixed reading to the ordering, as the library's directory reading would.
Names collect(const std::vector<SmbEntry>& reading, Names& workgroups)
{
    std::size_t next = 0;
    // The leftover row shows that a collection replaces what the caller passed in; if rows were
    // appended, every comparison would start with "stale".
    Names entries { "stale" };
    smb_collect_entries(
        [&]() -> std::optional<SmbEntry> {
            // An empty optional marks the end of the reading, so the callback can be asked again
            // after the last entry without running past the vector.
            if (next == reading.size())
                return std::nullopt;
            return reading[next++];
        },
        entries, workgroups);
    return entries;
}

TEST(SmbListing, OrdersFoldersFirstAndHidesWhatIsNotShown)
{
    struct Case {
        const char* what;
        std::vector<SmbEntry> reading;
        Names shown;
    };
    // In the second case the first ".." is merely hidden, "x.avi" is kept, and the next ".." stops
    // the reading, so "after.avi" is never seen.
    const Case cases[] = {
        { "folders first, each group in the server's order",
            { { SMB_ENTRY_IPC_SHARE, "IPC$" }, { SMB_ENTRY_FILE, ".hidden" }, { SMB_ENTRY_FILE, "a.mkv" },
                { SMB_ENTRY_DIR, "Films" }, { SMB_ENTRY_FILE, "b.txt" }, { SMB_ENTRY_DIR, "Songs" } },
            { "Films", "Songs", "a.mkv", "b.txt" } },
        { "the second \"..\" ends the reading",
            { { SMB_ENTRY_DIR, "." }, { SMB_ENTRY_DIR, ".." }, { SMB_ENTRY_FILE, "x.avi" }, { SMB_ENTRY_DIR, ".." },
                { SMB_ENTRY_FILE, "after.avi" } },
            { "x.avi" } },
        { "shares are not folders and keep their order",
            { { SMB_ENTRY_FILE_SHARE, "video" }, { SMB_ENTRY_PRINTER_SHARE, "print" }, { SMB_ENTRY_DIR, "d" },
                { SMB_ENTRY_FILE_SHARE, "admin$x" } },
            { "d", "video", "print" } },
        { "names that are not one component never become a row",
            { { SMB_ENTRY_FILE_SHARE, "a/b" }, { SMB_ENTRY_FILE_SHARE, "a\\b" }, { SMB_ENTRY_DIR, "" },
                { SMB_ENTRY_FILE, "line\nbreak.mkv" }, { SMB_ENTRY_FILE, "del\x7f.mkv" },
                { SMB_ENTRY_FILE, "ok.mkv" } },
            { "ok.mkv" } },
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so that an entry wrongly remembered as a workgroup is blamed
        // on the case that caused it.
        Names workgroups;
        EXPECT_EQ(collect(c.reading, workgroups), c.shown) << c.what;
        EXPECT_TRUE(workgroups.empty()) << c.what;
    }
}

TEST(SmbListing, RemembersWorkgroupsOnceMostRecentLast)
{
    Names workgroups { "HOME", "OFFICE" };
    Names shown = collect({ { SMB_ENTRY_WORKGROUP, "HOME" }, { SMB_ENTRY_WORKGROUP, "LAB$" },
                              { SMB_ENTRY_WORKGROUP, "../x" }, { SMB_ENTRY_WORKGROUP, "NEW" } },
        workgroups);
    // Shown or not, a workgroup is remembered; one that is not a single component is not.
    EXPECT_EQ(shown, (Names { "HOME", "NEW" }));
    // HOME was already known, so it moves behind OFFICE instead of appearing twice; LAB$ is hidden
    // from the rows yet remembered, and "../x" is dropped from both.
    EXPECT_EQ(workgroups, (Names { "OFFICE", "HOME", "LAB$", "NEW" }));
}

TEST(SmbListing, StripsOnlyALeadingWholeWorkgroup)
{
    // One name is the beginning of the other, so a comparison that ignored the component boundary
    // would cut "/HOMESERVER/x" in the middle of a name.
    const Names remembered { "HOME", "HOMESERVER" };
    struct Case {
        const char* path;
        const char* stripped;
    };
    const Case cases[] = {
        { "/HOME/nas/video", "/nas/video" },
        { "/nas/HOME/x", "/nas/HOME/x" },
        { "/HOMESERVER/x", "/x" }, // the last remembered is tried first
        { "/HOMEBOX/x", "/HOMEBOX/x" }, // a longer name is not the workgroup
        { "/HOME", "/HOME" }, // never the whole path
        { "/HOME/", "/HOME/" },
        { "/", "/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(smb_strip_workgroup(c.path, remembered), c.stripped) << c.path;
    EXPECT_EQ(smb_strip_workgroup("/HOME/nas", {}), "/HOME/nas");
}

TEST(SmbListing, AddressesEscapeWhatTheLibraryWouldReadAndRespectTheirBound)
{
    struct Case {
        std::string path;
        std::size_t size;
        std::optional<std::string> address;
    };
    const std::string longName(SMB_STATUS_ADDRESS_SIZE - 1 - std::string("smb://nas/").size(), 'x');
    const Case cases[] = {
        { "/nas/video/movie.MKV", SMB_STATUS_ADDRESS_SIZE, "smb://nas/video/movie.MKV" },
        { "/nas/50%41.mkv", SMB_STATUS_ADDRESS_SIZE, "smb://nas/50%2541.mkv" },
        { "/nas/a?b#c.mkv", SMB_STATUS_ADDRESS_SIZE, "smb://nas/a%3Fb%23c.mkv" },
        { "/nas/a b;c@d.mkv", SMB_STATUS_ADDRESS_SIZE, "smb://nas/a b;c@d.mkv" },
        { "/nas/" + longName, SMB_STATUS_ADDRESS_SIZE, "smb://nas/" + longName }, // 255 bytes fit
        { "/nas/" + longName + "y", SMB_STATUS_ADDRESS_SIZE, std::nullopt },
        { "/nas/%" + longName, SMB_STATUS_ADDRESS_SIZE, std::nullopt }, // the escape counts
        { "/nas/" + longName + "y", SMB_LIST_ADDRESS_SIZE, "smb://nas/" + longName + "y" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(smb_address(c.path, c.size), c.address) << c.path;

    // Refused, not cut: the library is never asked for a shorter, different folder.
    Names entries { "stale" }, workgroups;
    // The name alone is as long as the whole list limit, so the address cannot fit whatever the
    // prefix adds.
    EXPECT_EQ(smb_list_directory(("/nas/" + std::string(SMB_LIST_ADDRESS_SIZE, 'x')).c_str(), entries, workgroups),
        ENAMETOOLONG);
    EXPECT_TRUE(entries.empty());
    bool folder = true;
    // This address is one byte too long for a status call but fits the larger list limit, so
    // building it succeeds and the refusal comes from the status call itself.
    EXPECT_EQ(smb_stat_entry(*smb_address("/nas/" + longName + "y", SMB_LIST_ADDRESS_SIZE), &folder), ENAMETOOLONG);
}

TEST(SmbListing, PathsAndServerNames)
{
    EXPECT_EQ(smb_parent_path("/nas/video/2012"), "/nas/video");
    EXPECT_EQ(smb_parent_path("/nas"), "/");
    EXPECT_EQ(smb_parent_path("/"), "/");
    EXPECT_EQ(smb_child_path("/nas", "video"), "/nas/video");
    EXPECT_EQ(smb_child_path("/", "nas"), "/nas");

    struct Case {
        const char* host;
        const char* server;
    };
    // A single colon separates a port, brackets enclose an address that has one, and a bare name
    // with several colons is an IPv6 address that must stay whole.
    const Case cases[] = {
        { "nas", "nas" },
        { "NAS:4450", "NAS" },
        { "127.0.0.1:4450", "127.0.0.1" },
        { "[::1]:4450", "::1" },
        { "fe80::1", "fe80::1" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(smb_server_of_host(c.host), c.server) << c.host;
}

} // namespace
