#include "player/engine/CodecNames.h"
#include "player/engine/StreamText.h"
#include "player/engine/UrlRedaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StreamText, TrackNamesFromMetadata)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> entries;
        std::string expect;
    };
    std::string long_title(300, 'x');
    std::string long_utf8;
    for (int i = 0; i < 100; i++)
        long_utf8 += "\xc3\xa9"; // 200 bytes of two-byte characters
    const Case cases[] = {
        { "language only keeps the caller's name", { { "language", "eng" } }, "prior" },
        { "two-line title gives its last line", { { "language", "eng" }, { "title", "Director\nCommentary" } },
            "Commentary" },
        { "carriage returns and form feeds split", { { "title", "a\r\nb\fc" } }, "c" },
        { "container statistics are no name", { { "title", "Main" }, { "DURATION", "00:00:04.02" } }, "Main" },
        { "handler entries are no name", { { "handler_name", "SoundHandler" }, { "vendor_id", "[0][0][0][0]" } },
            "prior" },
        { "long title is cut", { { "title", long_title.c_str() } }, long_title.substr(0, 127) },
        { "cut at a character boundary", { { "title", long_utf8.c_str() } }, long_utf8.substr(0, 126) },
    };
    for (const auto& c : cases) {
        AVDictionary* dict = nullptr;
        for (auto& [k, v] : c.entries)
            av_dict_set(&dict, k, v, 0);
        char name[128];
        strcpy(name, "prior");
        stream_metadata_text(dict, name, sizeof name);
        av_dict_free(&dict);
        EXPECT_LT(strlen(name), sizeof name) << c.what;
        EXPECT_EQ(std::string(name), c.expect) << c.what;
    }
}

TEST(StreamText, SubtitleEventText)
{
    struct Case {
        const char* ass;
        const char* expect; // null: no line
    };
    const Case cases[] = {
        { "0,0,Default,,0,0,0,,Hello world", "Hello world" },
        { "12,0,Default,Bob,10,10,10,Fx,Text, with, commas", "Text, with, commas" },
        { "0,0,Default,,0,0,0,,", nullptr },
        { "0,0,Default", nullptr },
        { "Dialogue", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        char out[16];
        bool got = subtitle_event_text(c.ass, out, sizeof out);
        EXPECT_EQ(got, c.expect != nullptr) << c.ass;
        if (c.expect && got) {
            EXPECT_EQ(std::string(out), std::string(c.expect).substr(0, 15)) << c.ass;
        }
    }
    EXPECT_FALSE(subtitle_event_text(nullptr, nullptr, 0));
}

TEST(StreamText, EventLinesTakeTheLookOfTheirStyle)
{
    const AssStyles styles = AssStyles::fromScript("[V4+ Styles]\nFormat: Name, Bold, Italic, Underline\n"
                                                   "Style: Aside,0,-1,0\nStyle: Default,0,0,0\n");
    struct Case {
        const char* ass;
        const char* expect;
    };
    const Case cases[] = {
        { "0,0,Aside,,0,0,0,,Thinking {\\i0}aloud", "0,0,Aside,,0,0,0,,{\\i1}Thinking {\\i0}aloud" },
        { "3,0,Aside,Bob,10,10,10,Fx,Text, with, commas", "3,0,Aside,Bob,10,10,10,Fx,{\\i1}Text, with, commas" },
        { "0,0,Default,,0,0,0,,Plain", "0,0,Default,,0,0,0,,Plain" },
        { "0,0,Nobody,,0,0,0,,Unknown", "0,0,Nobody,,0,0,0,,Unknown" },
        // No text, or too few fields for one: left as it is.
        { "0,0,Aside,,0,0,0,,", "0,0,Aside,,0,0,0,," },
        { "0,0,Aside,,0,0,0", "0,0,Aside,,0,0,0" },
        { "0,0,Aside", "0,0,Aside" },
    };
    for (const Case& c : cases) {
        AVSubtitleRect rect {};
        rect.type = SUBTITLE_ASS;
        rect.ass = av_strdup(c.ass);
        AVSubtitleRect* rects[] = { &rect };
        AVSubtitle sub {};
        sub.num_rects = 1;
        sub.rects = rects;
        apply_event_styles(&sub, styles);
        EXPECT_STREQ(rect.ass, c.expect) << c.ass;
        av_free(rect.ass);
    }
}

TEST(StreamText, CodecNamesByLibraryId)
{
    struct Case {
        AVCodecID id;
        const char* name;
    };
    const Case cases[] = {
        { AV_CODEC_ID_H264, "H264" },
        { AV_CODEC_ID_MPEG2VIDEO, "MPEG2VIDEO" },
        { AV_CODEC_ID_MPEG4, "MPEG4" },
        { AV_CODEC_ID_AAC, "AAC" },
        { AV_CODEC_ID_MP3, "MP3" },
        { AV_CODEC_ID_AC3, "AC3" },
        { AV_CODEC_ID_PCM_S16LE, "PCM_S16LE" },
        { AV_CODEC_ID_FLAC, "FLAC" },
        { AV_CODEC_ID_SONIC_LS, "SONIC_LS" },
        { AV_CODEC_ID_DVD_SUBTITLE, "DVD_SUBTITLE" },
        { AV_CODEC_ID_MPEG2TS, "MPEG2TS" },
        { AV_CODEC_ID_HEVC, "HEVC" }, // newer than the table: the library's name
        { AV_CODEC_ID_NONE, "Unknown" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(codec_table_name(c.id), c.name) << int(c.id);
}

TEST(StreamText, UrlsLoseUserInfoAndQueries)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "smb://bob:secret@10.0.0.2/share/movie.mkv", "smb://10.0.0.2/share/movie.mkv" },
        { "http://cdn.example/v.m3u8?token=abc&sig=1", "http://cdn.example/v.m3u8" },
        { "https://u:p@h:8080/a#frag", "https://h:8080/a" },
        { "/var/media/plain file.mp4", "/var/media/plain file.mp4" },
        { "mms://host", "mms://host" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(redact_url(c.in), c.out) << c.in;
    EXPECT_EQ(
        redact_urls_in_text("Opening 'http://a:b@h/x.ts?k=v' for reading\n"), "Opening 'http://h/x.ts' for reading\n");
    EXPECT_EQ(redact_urls_in_text("no url here"), "no url here");
}

} // namespace
