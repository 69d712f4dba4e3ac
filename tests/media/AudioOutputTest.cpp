/*
 * Tests the audio output that plays PCM clips as numbered voices. Without a sound card a sink uses
 * up the samples on the manual clock, so runFor decides exactly how much has sounded. start gives
 * an id that position, pause, resume and stop take, and played() keeps a history of the clips. The
 * later tests open a device through SDL, chosen by environment variables, and check that failure
 * leaves the sink working and that voices move both ways.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/media/audio/AudioOutput.h"
#include "tests/support/TestEnvironment.h"

namespace {

media::PcmBufferPtr silence(double seconds) {
    auto pcm = std::make_shared<media::PcmBuffer>();
    pcm->sampleRate = media::AudioOutput::kSampleRate;
    // One sample per step of the rate, so silence(2.0) holds twice kSampleRate samples and lasts
    // two seconds. Zeros are enough, because the tests measure time and not sound.
    pcm->samples.assign(size_t(seconds * pcm->sampleRate), 0.0f);
    return pcm;
}

class AudioOutputTest : public testenv::Test {
protected:
    std::shared_ptr<media::AudioOutput> output = media::AudioOutput::shared();
};

TEST_F(AudioOutputTest, TheSinkFinishesAClipAfterItsDurationOnTheClock) {
    int finished = 0;
    auto id = output->start(silence(2.0), "clip", [&] { ++finished; });
    // Zero is the id that start gives for a refused clip.
    ASSERT_NE(id, 0u);
    runFor(1.5);
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(output->position(id), 1.5, 1e-6);
    EXPECT_TRUE(output->isActive(id));
    // The clock now stands at 2.1 seconds, past the end of the clip, yet the history must show 2.0
    // seconds sounded and no more.
    runFor(0.6);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(output->isActive(id));
    auto played = output->played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].label, "clip");
    EXPECT_TRUE(played[0].finished);
    EXPECT_NEAR(played[0].sounded, 2.0, 1e-6);
}

TEST_F(AudioOutputTest, APausedVoiceHoldsItsPlaceAndAStoppedOneNeverFinishes) {
    int finished = 0;
    auto id = output->start(silence(1.0), "paused", [&] { ++finished; });
    runFor(0.4);
    output->pause(id);
    // Five seconds are longer than the whole clip, so a voice that went on running while paused
    // would have finished here.
    runFor(5);
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(output->position(id), 0.4, 1e-6);
    output->resume(id);
    // 0.4 + 0.59 = 0.99 seconds, just short of the end; the next 0.02 carries it over to 1.01.
    runFor(0.59);
    EXPECT_EQ(finished, 0);
    runFor(0.02);
    EXPECT_EQ(finished, 1);

    auto stopped = output->start(silence(1.0), "stopped", [&] { ++finished; });
    runFor(0.25);
    output->stop(stopped);
    // Long enough for the remaining 0.75 seconds to run out, so a stopped voice that still
    // finished would raise the count to 2.
    runFor(2);
    EXPECT_EQ(finished, 1);
    auto played = output->played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_FALSE(played[1].finished);
    EXPECT_NEAR(played[1].sounded, 0.25, 1e-6);
}

TEST_F(AudioOutputTest, EmptyOrForeignRateClipsAreRefused) {
    auto empty = std::make_shared<media::PcmBuffer>();
    empty->sampleRate = media::AudioOutput::kSampleRate;
    EXPECT_EQ(output->start(empty, "empty", nullptr), 0u);
    auto other = std::make_shared<media::PcmBuffer>();
    other->sampleRate = 8000;
    // The clip has samples, so the rate alone is the reason for refusing it. The output doesn't
    // convert rates; a caller has to bring PCM at kSampleRate.
    other->samples.assign(8000, 0.0f);
    EXPECT_EQ(output->start(other, "8 kHz", nullptr), 0u);
    EXPECT_EQ(output->start(nullptr, "none", nullptr), 0u);
    EXPECT_TRUE(output->played().empty());
    output->stop(12345);  // unknown voices are ignored
    output->pause(12345);
    EXPECT_EQ(output->position(12345), 0);
}

TEST_F(AudioOutputTest, WithoutASoundCardOpeningIsAnErrorAndTheSinkStays) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // SDL picks its driver from the environment when audio is opened, so the variable is set only
    // around this call and can't leak into other tests.
    auto error = output->openDevice();
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(output->hasDevice());
    int finished = 0;
    output->start(silence(0.5), "after", [&] { ++finished; });
    runFor(0.5);
    EXPECT_EQ(finished, 1);
}

// Where the sound library finds no card it used to print its complaints on the terminal; the
// failure is an error value and nothing else.
TEST_F(AudioOutputTest, NoSoundCardLeavesStandardErrorQuiet) {
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);  // no card whatever the machine has
    ::testing::internal::CaptureStderr();
    // GoogleTest redirects the standard error descriptor itself, so text printed by a C library is
    // caught as well as text from this program.
    auto error = output->openDevice();
    std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("ALSA_CONFIG_PATH");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(output->hasDevice());
    EXPECT_EQ(said, "");
}

TEST_F(AudioOutputTest, VoicesMoveToTheDeviceAndBackToTheSink) {
    // SDL's dummy driver stands for a sound card; it consumes samples in real time.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    int finished = 0;
    auto id = output->start(silence(1.0), "moving", [&] { ++finished; });
    runFor(0.25);
    auto error = output->openDevice();
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_FALSE(error) << error->description;
    EXPECT_TRUE(output->hasDevice());
    // Only a lower bound holds here, because the dummy device advances in real time while the test
    // runs.
    EXPECT_GE(output->position(id), 0.25) << "the device goes on from where the sink was";
    output->closeDevice();
    EXPECT_FALSE(output->hasDevice());
    // Read after closing, when the voice is back on the manual clock and its position stands
    // still. If it is 0.3, say, the next step runs 0.69 seconds to 0.99, and the last 0.02 ends
    // the clip.
    double at = output->position(id);
    EXPECT_GE(at, 0.25);
    EXPECT_LT(at, 1.0);
    runFor(1.0 - at - 0.01);
    EXPECT_EQ(finished, 0);
    runFor(0.02);
    EXPECT_EQ(finished, 1);
}

}  // namespace
