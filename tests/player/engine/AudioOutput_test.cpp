/*
 * Plays generated clips through the engine and checks the samples that reach the audio device. The
 * fixture has SDL's disk driver write them to `audioFile`, which `output()` rereads whole on each
 * call, even while the playback runs. The tests wait for that file to grow, note its length at a
 * switch such as mute or pause, and later use the noted lengths as indices into the final samples.
 * Engine state is read under `player_lock()`, in short scopes, so that the lock is not held during
 * a wait.
 */
#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"
#include "tests/support/EngineClock.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace enginetest;

namespace {

// Frames a second. The vectors count samples of both channels, so a second of stereo is `kRate *
// 2` entries and a bare `kRate` is half a second.
constexpr int kRate = 44100;

// Reads the bytes from `from` on as 16-bit samples in the machine's byte order. A start past the
// end gives an empty vector, and an odd last byte is dropped: 9 bytes give 4 samples. That matters
// for a file read while the device is still writing it.
std::vector<int16_t> samplesOf(const std::string& bytes, size_t from = 0)
{
    std::vector<int16_t> out((bytes.size() - std::min(from, bytes.size())) / 2);
    if (!out.empty())
        memcpy(out.data(), bytes.data() + from, out.size() * 2);
    return out;
}

// The PCM samples of a canonical WAV file.
std::vector<int16_t> wavSamples(const std::string& path)
{
    std::string bytes = testsupport::readFile(path);
    // The samples start 8 bytes after the tag: 4 for "data" itself and 4 for the chunk's length.
    // The length is not consulted, so whatever follows in the file counts as sound.
    size_t data = bytes.find("data");
    return data == std::string::npos ? std::vector<int16_t> {} : samplesOf(bytes, data + 8);
}

// Serves both as the clip to play and, through wavSamples(), as the reference. Three seconds leave
// room to compare one full second.
std::string stereoTone()
{
    return testsupport::generatedMedia("tone-stereo.wav", "-f lavfi -i sine=f=440:r=44100:d=3 -ac 2 -c:a pcm_s16le");
}

// Where `needle` starts in `hay`, or -1.
long findRun(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle)
{
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? -1 : long(it - hay.begin());
}

class AudioOutput : public EngineTest {
protected:
    std::vector<int16_t> output() { return samplesOf(testsupport::readFile(audioFile)); }
};

TEST_F(AudioOutput, DeviceReceivesTheSamplesScaledByTheVolume)
{
    std::string tone = stereoTone();
    ASSERT_FALSE(tone.empty());
    std::vector<int16_t> source = wavSamples(tone);
    ASSERT_GT(source.size(), size_t(kRate));
    struct Case {
        int volume;
        float factor;
    };
    const Case cases[] = { { 100, 1.0f }, { 50, 0.5f }, { 30, 0.3f } };
    for (const auto& c : cases) {
        cmd_set_volume(c.volume);
        start(tone);
        // Enough output to compare a second of it.
        ASSERT_TRUE(waitFor([&] { return output().size() > size_t(kRate) * 2 + 4096; })) << c.volume;
        cmd_stop();
        ASSERT_TRUE(waitStopped());
        std::vector<int16_t> expected;
        // The cast cuts toward zero, so at half volume -3 becomes -1, not -2. The comparison below
        // is exact and needs the same rounding as the engine's.
        for (int16_t s : source)
            expected.push_back(int16_t(int(c.factor * float(s))));
        std::vector<int16_t> out = output();
        // The first half-second of the tone locates the stream in the device's output.
        std::vector<int16_t> probe(expected.begin() + 1000, expected.begin() + 1000 + 2 * 200);
        // The probe is 400 samples taken 1000 into the tone, so the tone itself begins 1000 before
        // the match. A match earlier than that, or the -1 of no match, has to fail here, since
        // `begin` is turned into an unsigned index below.
        long at = findRun(out, probe);
        ASSERT_GE(at, 1000) << "volume " << c.volume << ": the tone is not in the output";
        long begin = at - 1000;
        ASSERT_GE(out.size(), size_t(begin) + size_t(kRate) * 2);
        for (size_t i = 0; i < size_t(kRate) * 2; i++)
            ASSERT_EQ(out[size_t(begin) + i], expected[i]) << "volume " << c.volume << " sample " << i;
        // Otherwise the next case's wait could be satisfied by the samples this case left behind.
        std::filesystem::remove(audioFile);
    }
}

TEST_F(AudioOutput, MuteSilencesAndUnmuteRestores)
{
    std::string tone = stereoTone();
    ASSERT_FALSE(tone.empty());
    cmd_set_volume(70);
    ASSERT_EQ(cmd_toggle_mute(), 1);
    start(tone);
    ASSERT_TRUE(waitFor([&] { return output().size() > size_t(kRate); }));
    // A new playback starts unmuted.
    EXPECT_EQ(player_muted.load(), 0);
    // Muting leaves the volume of 70 in place, which is why the sound is expected back at 0.7 of
    // its source.
    ASSERT_EQ(cmd_toggle_mute(), 1);
    size_t mutedFrom = output().size();
    // Of these 30242 samples the check skips the first 8192, which leaves at least 22050, a
    // quarter of a second of stereo, that must be silent.
    ASSERT_TRUE(waitFor([&] { return output().size() > mutedFrom + size_t(kRate) / 2 + 8192; }));
    size_t mutedTo = output().size();
    ASSERT_EQ(cmd_toggle_mute(), 0);
    ASSERT_TRUE(waitFor([&] { return output().size() > mutedTo + size_t(kRate) / 2 + 8192; }));
    cmd_stop();
    ASSERT_TRUE(waitStopped());
    std::vector<int16_t> out = output();
    // Skip a device buffer's worth at each switch; what lies between is silent, what follows is not.
    auto peak = [&](size_t from, size_t to) {
        // An empty range also gives 0, so the silence check means something only because the wait
        // above made its range long enough. Widening to int first keeps the absolute value of
        // -32768 representable.
        int m = 0;
        for (size_t i = from; i < to && i < out.size(); i++)
            m = std::max(m, std::abs(int(out[i])));
        return m;
    };
    EXPECT_EQ(peak(mutedFrom + 8192, mutedTo), 0);
    std::vector<int16_t> source = wavSamples(tone);
    int sourcePeak = 0;
    for (int16_t v : source)
        sourcePeak = std::max(sourcePeak, std::abs(int(v)));
    int restored = peak(mutedTo + 8192, out.size());
    // The loudest sample after the switch is compared with the scaled peak of the source, with a
    // little slack for rounding.
    EXPECT_GE(restored, int(sourcePeak * 0.7f) - 2);
    EXPECT_LE(restored, int(sourcePeak * 0.7f) + 1);
}

TEST_F(AudioOutput, PauseGivesSilenceAndHoldsTheClock)
{
    std::string tone = stereoTone();
    ASSERT_FALSE(tone.empty());
    start(tone);
    ASSERT_TRUE(waitFor([&] { return output().size() > size_t(kRate) / 2; }));
    EXPECT_EQ(player_audio_only.load(), 1);
    ASSERT_EQ(cmd_toggle_pause(), 0);
    // The condition never holds, so this just runs the loop for 0.15 s and lets sound already on
    // its way reach the file before the silent stretch is measured.
    waitFor([] { return false; }, 0.15);
    size_t pausedFrom = output().size();
    double clock = [] {
        std::lock_guard lock(player_lock());
        return master_clock(current_video_state.load());
    }();
    waitFor([] { return false; }, 0.5);
    size_t pausedTo = output().size();
    // Half a second of waiting must bring more than 11025 samples, an eighth of a second of
    // stereo: a loose bound that a slow machine can still meet.
    EXPECT_GT(pausedTo, pausedFrom + size_t(kRate) / 4) << "the device stopped instead of playing silence";
    {
        std::lock_guard lock(player_lock());
        // Exact equality: a paused clock must not creep at all, however long the device goes on
        // taking silence.
        EXPECT_DOUBLE_EQ(master_clock(current_video_state.load()), clock);
    }
    std::vector<int16_t> out = output();
    EXPECT_TRUE(
        std::all_of(out.begin() + long(pausedFrom), out.begin() + long(pausedTo), [](int16_t s) { return s == 0; }));
    ASSERT_EQ(cmd_toggle_pause(), 0);
    ASSERT_TRUE(waitFor([&] { return output().size() > pausedTo + size_t(kRate) / 2; }));
    out = output();
    EXPECT_TRUE(std::any_of(out.begin() + long(pausedTo), out.end(), [](int16_t s) { return s != 0; }));
    cmd_stop();
    ASSERT_TRUE(waitStopped());
}

TEST_F(AudioOutput, ChannelsOfTheDevice)
{
    struct Case {
        const char* name;
        const char* args;
        int channels;
        const char* info;
    };
    const Case cases[] = {
        { "surround.m4a", "-f lavfi -i sine=f=440:r=48000:d=2 -ac 6 -c:a aac", 2, "AAC 6ch 48000hz " },
        { "mono.m4a", "-f lavfi -i sine=f=440:r=22050:d=2 -ac 1 -c:a aac", 1, "AAC 1ch 22050hz " },
        { "stereo.mp3", "-f lavfi -i sine=f=440:r=44100:d=2 -ac 2 -c:a libmp3lame", 2, "MP3 2ch 44100hz " },
    };
    for (const auto& c : cases) {
        std::string media = testsupport::generatedMedia(c.name, c.args);
        ASSERT_FALSE(media.empty());
        // The previous clip's samples would satisfy the wait below at once.
        std::filesystem::remove(audioFile);
        start(media);
        ASSERT_TRUE(waitFor([&] { return output().size() > 8192; })) << c.name;
        {
            std::lock_guard lock(player_lock());
            VideoState* is = current_video_state;
            ASSERT_NE(is, nullptr);
            // Six channels are mixed down to two, while mono stays mono. The info text still names
            // the source's own count, as in "6ch".
            EXPECT_EQ(is->audio_tgt_ch_layout.nb_channels, c.channels) << c.name;
        }
        cmd_media_info();
        EXPECT_STREQ(media_info_audio, c.info);
        EXPECT_STREQ(media_info_video, "");
        ASSERT_TRUE(waitStopped()) << c.name << " did not end by itself";
        std::vector<int16_t> out = output();
        // A level of 300, about a hundredth of full scale, demands real sound where a single
        // nonzero sample would prove little.
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return std::abs(s) > 300; }))
            << c.name << " " << out.size() << " samples";
    }
}

TEST_F(AudioOutput, TheEndOfTheSoundIsPlayedBeforeThePlaybackEnds)
{
    // A second of a low tone, then a high one to the end: the last samples must reach the device.
    std::string clip = testsupport::generatedMedia("tone-ending.wav",
        "-f lavfi -i sine=f=440:r=44100:d=1 -f lavfi -i sine=f=3000:r=44100:d=0.3 "
        "-filter_complex '[0][1]concat=n=2:v=0:a=1' -ac 2 -c:a pcm_s16le");
    ASSERT_FALSE(clip.empty());
    std::vector<int16_t> source = wavSamples(clip);
    // 44100 * 3 / 10 * 2 = 26460 samples, the 0.3 s of the high tone in both channels. Multiplying
    // before dividing keeps the integer result exact.
    const size_t tailSamples = size_t(kRate) * 3 / 10 * 2;
    ASSERT_GT(source.size(), tailSamples);
    const std::vector<int16_t> tail(source.end() - long(tailSamples), source.end());

    testsupport::EngineClock clock;
    constexpr int64_t kEndCheckStep = 50'000;
    cmd_set_volume(100);
    start(clip);
    int deviceBufferBytes = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            // The engine's time moves just here, 50 ms for each check of the condition, so the end
            // is reached through these repeated steps.
            clock.advance(kEndCheckStep);
            std::lock_guard lock(player_lock());
            // The buffer size has to be noted while the playback still exists; once it is over
            // there is no state left to ask.
            if (VideoState* is = current_video_state)
                deviceBufferBytes = is->audio_hw_buf_size;
            return count(ZvPlaylayStoppedNotification) > 0;
        },
        20))
        << "the playback did not end";
    ASSERT_GT(deviceBufferBytes, 0);
    std::vector<int16_t> out = output();
    const long at = findRun(out, tail);
    ASSERT_GE(at, 0) << "the high tone at the end is not played in full";
    // A device plays one buffer while the next is filled: closed sooner than two buffers after
    // the last sound was handed over, it would cut what it still held.
    const size_t afterBytes = (out.size() - size_t(at) - tail.size()) * sizeof(int16_t);
    // With a device buffer of 4096 bytes, for example, at least 8192 bytes of silence must follow
    // the tone, which is 4096 samples.
    EXPECT_GE(afterBytes, 2 * size_t(deviceBufferBytes)) << "the device was closed while it still held the end";
    EXPECT_TRUE(std::all_of(out.begin() + at + long(tail.size()), out.end(), [](int16_t s) { return s == 0; }))
        << "only silence follows the end";
}

} // namespace
