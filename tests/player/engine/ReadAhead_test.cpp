#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/VideoState.h"

using namespace enginetest;

namespace {

// What the demuxer has queued ahead of the decoders.
struct Queued {
    double audioSeconds = 0, videoSeconds = 0;
    int audioPackets = 0, videoPackets = 0;
    bool endOfInput = false;
};

Queued queued()
{
    std::lock_guard lock(player_lock());
    Queued q;
    VideoState* is = current_video_state;
    if (!is || !is->audio_st || !is->video_st)
        return q;
    q.audioSeconds = double(is->audioq.duration) * av_q2d(is->audio_st->time_base);
    q.videoSeconds = double(is->videoq.duration) * av_q2d(is->video_st->time_base);
    q.audioPackets = is->audioq.nb_packets;
    q.videoPackets = is->videoq.nb_packets;
    q.endOfInput = is->eof_seen != 0;
    return q;
}

class ReadAhead : public EngineTest { };

// Large pictures (about 100 KB each) beside small sound packets: the read-ahead is held by time,
// so it must still queue over a second of both, and stop there rather than read the whole input.
TEST_F(ReadAhead, QueuesOverASecondOfEachStreamAndNoMore)
{
    std::string clip = testsupport::generatedMedia("readahead-large-pictures.mp4",
        "-f lavfi -i testsrc2=s=640x360:r=25:d=12 -f lavfi -i sine=f=440:r=48000:d=12 -ac 2 "
        "-c:v mpeg4 -q:v 1 -g 25 -c:a aac -b:a 128k -shortest");
    ASSERT_FALSE(clip.empty());
    start(clip);
    ASSERT_TRUE(waitFor([this] { return !display.draws.empty(); }));
    // Paused, nothing takes packets from the queues: they hold what the demuxer read ahead.
    ASSERT_EQ(cmd_toggle_pause(), 0);
    ASSERT_TRUE(waitFor([] {
        Queued q = queued();
        return q.audioSeconds > 1 && q.videoSeconds > 1 && q.audioPackets > 25 && q.videoPackets > 25;
    })) << "audio " << queued().audioSeconds << " s, video " << queued().videoSeconds << " s";
    Queued q = queued();
    EXPECT_LT(q.videoSeconds, 3);
    EXPECT_LT(q.audioSeconds, 3);
    EXPECT_FALSE(q.endOfInput) << "the demuxer read the whole input ahead";

    // Resumed, the playback goes on from the queued packets to its end.
    ASSERT_EQ(cmd_toggle_pause(), 0);
    size_t drawn = display.draws.size();
    ASSERT_TRUE(waitFor([&] { return display.draws.size() > drawn + 30; }));
    EXPECT_EQ(cmd_stop(), 0);
    ASSERT_TRUE(waitStopped());
}

} // namespace
