/*
 * Tests the shared audio player helper with real WAV files written into the test environment's
 * folder. The fixture makes the proximity sensor available, writes two clips and installs a
 * delegate that logs begin, pause and stop. The tests then play, pause, switch and stop clips
 * while checking that log together with the audio session category and the sensor's monitoring
 * state. The log is emptied whenever it is read, so an expectation covers just what happened since
 * the previous one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "app/chatkit/XHAudioPlayerHelper.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/device/ProximitySensor.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A mono 16-bit WAV tone of `seconds`.
void writeTone(const std::string& path, double seconds, int rate = 8000) {
    // One second at 8000 Hz gives 8000 samples and 16000 data bytes. The numbers are written as
    // they lie in memory, which needs a little-endian host to match the WAV format.
    uint32_t samples = uint32_t(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The 36 bytes are "WAVE" (4), the fmt chunk with its header (8 + 16) and the data chunk's
    // header (8).
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate))));
}

struct Events : XHAudioPlayerHelperDelegate {
    std::vector<std::string> heard;
    void didAudioPlayerBeginPlay(const std::shared_ptr<media::AudioPlayer>&) override { heard.push_back("begin"); }
    void didAudioPlayerPausePlay(const std::shared_ptr<media::AudioPlayer>&) override { heard.push_back("pause"); }
    void didAudioPlayerStopPlay(const std::shared_ptr<media::AudioPlayer>&) override { heard.push_back("stop"); }
    // Hands over the log and leaves it empty. Without that, a later check would also see the
    // earlier events.
    std::vector<std::string> take() { return std::exchange(heard, {}); }
};

class XHAudioPlayerHelperTest : public testenv::Test {
protected:
    void SetUp() override {
        // Must come before a clip plays: without an available sensor the helper does not turn
        // monitoring on, as the last test shows.
        media::ProximitySensor::shared()->setAvailable(true);
        a = fnd::paths::join(env.root(), "a.wav");
        b = fnd::paths::join(env.root(), "b.wav");
        writeTone(a, 1.0);
        writeTone(b, 2.0);
        helper = XHAudioPlayerHelper::shareInstance();
        events = std::make_shared<Events>();
        helper->setDelegate(events);
    }
    using V = std::vector<std::string>;
    media::AudioSessionCategory category() { return media::AudioSession::shared()->category(); }
    bool monitoring() { return media::ProximitySensor::shared()->isMonitoringEnabled(); }

    std::string a, b;
    XHAudioPlayerHelperPtr helper;
    std::shared_ptr<Events> events;
};

TEST_F(XHAudioPlayerHelperTest, OneClipAtATimeThroughPlayPauseSwitchAndEnd) {
    EXPECT_EQ(XHAudioPlayerHelper::shareInstance(), helper);
    EXPECT_FALSE(monitoring());  // off until a clip plays
    // No value before the first clip, whereas a clip that has ended or failed leaves an empty
    // string. Callers have to expect both.
    EXPECT_FALSE(helper->playingFileName());

    helper->managerAudioWithFileName(a, true);
    auto first = helper->player();
    EXPECT_TRUE(helper->isPlaying());
    EXPECT_EQ(helper->playingFileName(), a);
    EXPECT_EQ(category(), media::AudioSessionCategory::Playback);
    EXPECT_TRUE(monitoring());
    EXPECT_EQ(events->take(), V{"begin"});

    runFor(0.4);
    // The flag chooses between playing and pausing the given path; pausing keeps the player and
    // its position.
    helper->managerAudioWithFileName(a, false);  // pause
    EXPECT_FALSE(helper->isPlaying());
    EXPECT_EQ(events->take(), V{"pause"});
    double pausedAt = first->currentTime();
    helper->managerAudioWithFileName(a, true);  // the same path resumes where it paused
    EXPECT_EQ(helper->player(), first);
    // A player started afresh would read close to 0 instead of the paused position.
    EXPECT_NEAR(first->currentTime(), pausedAt, 1e-6);
    EXPECT_TRUE(helper->isPlaying());
    EXPECT_EQ(events->take(), V{"begin"});

    helper->playAudioWithFileName(b);  // another clip: the first stops without a stop event
    EXPECT_NE(helper->player(), first);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(helper->playingFileName(), b);
    EXPECT_EQ(events->take(), V{"begin"});

    auto second = helper->player();
    // Longer than the two-second clip, so the end is reached by playback itself and not by a call
    // to stop.
    runFor(2.5);  // b plays to its end
    EXPECT_EQ(events->take(), V{"stop"});
    EXPECT_EQ(helper->playingFileName(), "");
    EXPECT_FALSE(monitoring());
    EXPECT_EQ(helper->player(), second);  // kept, stopped

    helper->playAudioWithFileName(b);  // an ended clip starts over with a new player
    // The old player is still held at this point, so the same path alone must not count as a
    // resume; that applies to a paused clip.
    EXPECT_NE(helper->player(), second);
    EXPECT_NEAR(helper->player()->currentTime(), 0, 0.05);
    EXPECT_EQ(events->take(), V{"begin"});

    helper->stopAudio();  // a tap on the playing message
    EXPECT_FALSE(helper->isPlaying());
    EXPECT_EQ(events->take(), V{"stop"});
    EXPECT_FALSE(helper->playingIndexPathInFeedList());
}

TEST_F(XHAudioPlayerHelperTest, EmptyPathChangesNothingABadFileReportsAStop) {
    helper->playAudioWithFileName("");
    // The category is still the one from before any playback, so an empty path returns before
    // touching the session.
    EXPECT_EQ(category(), media::AudioSessionCategory::SoloAmbient);
    EXPECT_TRUE(events->take().empty());

    std::string bad = fnd::paths::join(env.root(), "bad.aac");
    fnd::paths::writeFileAtomically(bad, std::string("no sound here"));
    // The bad path comes twice in a row to show that a failed file is not remembered as a clip to
    // resume. A file that cannot be decoded and one that does not exist both report a stop with no
    // begin before it.
    for (const std::string& path : {bad, bad, fnd::paths::join(env.root(), "missing.aac")}) {
        helper->playAudioWithFileName(path);
        EXPECT_EQ(events->take(), V{"stop"}) << path;
        EXPECT_FALSE(helper->isPlaying());
        EXPECT_EQ(helper->playingFileName(), "");
        EXPECT_FALSE(monitoring());
    }
}

TEST_F(XHAudioPlayerHelperTest, NearTheEarUsesTheEarpieceAwayTheLoudspeaker) {
    auto sensor = media::ProximitySensor::shared();
    helper->playAudioWithFileName(a);
    sensor->setNear(true);
    EXPECT_EQ(category(), media::AudioSessionCategory::PlayAndRecord);
    sensor->setNear(false);
    EXPECT_EQ(category(), media::AudioSessionCategory::Playback);
    EXPECT_TRUE(monitoring());  // the clip still plays

    sensor->setNear(true);
    // Pausing at the ear keeps the earpiece category. Monitoring has to outlast the pause, or the
    // later move away would go unnoticed and the category would not return to Playback.
    helper->pausePlayingAudio();
    EXPECT_EQ(category(), media::AudioSessionCategory::PlayAndRecord);
    sensor->setNear(false);  // away with nothing playing: monitoring ends
    EXPECT_EQ(category(), media::AudioSessionCategory::Playback);
    EXPECT_FALSE(monitoring());

    // Already at the ear when a clip starts: the earpiece at once.
    sensor->setNear(true);
    helper->playAudioWithFileName(b);
    EXPECT_EQ(category(), media::AudioSessionCategory::PlayAndRecord);
}

TEST_F(XHAudioPlayerHelperTest, ClearingTheDelegateStopsButResettingItDoesNot) {
    helper->playAudioWithFileName(a);
    helper->setDelegate(events);
    EXPECT_TRUE(helper->isPlaying());
    // Discards the begin event, so that the empty log below speaks for the stop alone.
    events->take();
    helper->setDelegate(nullptr);
    EXPECT_FALSE(helper->isPlaying());
    EXPECT_TRUE(events->take().empty());  // the delegate was already gone
    // Clearing a second time, with nothing playing, must be harmless.
    helper->setDelegate(nullptr);
    EXPECT_FALSE(helper->delegate());
}

// Uses a plain test with its own environment, because the fixture would make the sensor available.
TEST(XHAudioPlayerHelperWithoutSensor, NeverMonitorsProximity) {
    testenv::Environment env;
    auto helper = XHAudioPlayerHelper::shareInstance();
    std::string a = fnd::paths::join(env.root(), "a.wav");
    writeTone(a, 0.5);
    helper->playAudioWithFileName(a);
    EXPECT_TRUE(helper->isPlaying());
    EXPECT_FALSE(media::ProximitySensor::shared()->isMonitoringEnabled());
    // With the clip playing and no sensor available, even a near reading must leave the sound on
    // the loudspeaker.
    media::ProximitySensor::shared()->setNear(true);
    EXPECT_EQ(media::AudioSession::shared()->category(), media::AudioSessionCategory::Playback);
}

}  // namespace
