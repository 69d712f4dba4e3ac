/*
 * Tests recording from a replaceable input into an AAC file, timed by the manual clock. The
 * fixture first puts the shared audio session into a recording category and activates it, since
 * record() refuses otherwise. Tests then choose a tone, silence or a file as the source, run the
 * clock, and read the result back through the decoder or the player. Durations are compared with a
 * tolerance of 0.1 seconds, because AAC stores whole frames of 64 ms at 16 kHz.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioDecoder.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/audio/input/AudioInput.h"
#include "platform/media/audio/input/FileSource.h"
#include "platform/media/audio/input/SynthesizedSource.h"
#include "platform/media/sounds/SystemSounds.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct FinishLog : media::AudioRecorderDelegate {
    int calls = 0;
    bool success = false;
    void audioRecorderDidFinishRecording(media::AudioRecorder&, bool ok) override {
        ++calls;
        success = ok;
    }
};

class AudioRecorderTest : public testenv::Test {
protected:
    void SetUp() override {
        auto session = media::AudioSession::shared();
        // These setters answer with an error, so false means success. An assertion is used
        // because, with the session in another state, recordings in the tests would not start.
        ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::PlayAndRecord));
        ASSERT_FALSE(session->setActive(true));
    }
    std::string path(const std::string& name) { return fnd::paths::join(env.root(), name); }
    std::shared_ptr<media::AudioRecorder> recorder(const std::string& file) {
        // make only checks the path and the settings; a recorder that can't write its file fails
        // later, in prepareToRecord or record.
        auto made = media::AudioRecorder::make(path(file), media::RecorderSettings{});
        EXPECT_FALSE(made.error);
        return made.recorder;
    }
    // Records `seconds` of the input with meter samples every 0.05 s; answers the last level.
    float recordWithMeters(media::AudioRecorder& r, double seconds) {
        r.setMeteringEnabled(true);
        EXPECT_TRUE(r.record());
        // Adding 0.05 over and over can land a hair below the target, which would add one step too
        // many. The small margin prevents that: 0.5 seconds give ten steps and 2.0 give forty.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            runFor(0.05);
            // The level is sampled here, so averagePowerForChannel below reports the state at the
            // last step.
            r.updateMeters();
        }
        return r.averagePowerForChannel(0);
    }
};

TEST_F(AudioRecorderTest, TwoSecondsOfAToneBecomeAnAacFileOfTwoSeconds) {
    media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(440, 0.5));
    auto r = recorder("tone.aac");
    auto log = std::make_shared<FinishLog>();
    r->setDelegate(log);
    float tone = recordWithMeters(*r, 2.0);
    // Has to be read before stop(), which sets the time back to zero.
    EXPECT_NEAR(r->currentTime(), 2.0, 1e-6);
    r->stop();
    EXPECT_EQ(r->currentTime(), 0);
    EXPECT_FALSE(r->isRecording());
    // The wait allows the delegate's call to come on a later run loop turn than stop() itself.
    ASSERT_TRUE(runUntil([&] { return log->calls > 0; }));
    EXPECT_TRUE(log->success);

    auto bytes = fnd::paths::readFile(path("tone.aac"));
    ASSERT_TRUE(bytes && bytes->size() > 100);
    EXPECT_EQ((*bytes)[0], 0xFF) << "ADTS sync word";
    // An ADTS frame starts with twelve set bits: the whole first byte and the upper half of the
    // second. The mask drops the lower half, which holds other fields.
    EXPECT_EQ((*bytes)[1] & 0xF0, 0xF0);
    auto decoded = media::AudioDecoder::decodeFile(path("tone.aac"), 16000);
    ASSERT_TRUE(decoded.pcm) << decoded.error->description;
    EXPECT_NEAR(decoded.pcm->duration(), 2.0, 0.1);
    auto player = media::AudioPlayer::withContentsOfFile(path("tone.aac"));
    ASSERT_TRUE(player.player);
    EXPECT_NEAR(player.player->duration(), 2.0, 0.1);

    // A sine of amplitude 0.5 has an RMS of -9 dB; silence sits at the floor.
    EXPECT_NEAR(tone, -9.03, 0.5);
    media::AudioInput::shared()->setSource(media::SynthesizedSource::silence());
    auto quiet = recorder("quiet.aac");
    float silent = recordWithMeters(*quiet, 0.5);
    quiet->stop();
    // An exact comparison, because the logarithm of zero has no finite value and the level must be
    // held at the floor instead.
    EXPECT_EQ(silent, media::AudioRecorder::kMinPower);
}

TEST_F(AudioRecorderTest, PauseHoldsTheTimeAndResumeGoesOn) {
    media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(300));
    auto r = recorder("paused.aac");
    ASSERT_TRUE(r->record());
    runFor(1.0);
    r->pause();
    EXPECT_FALSE(r->isRecording());
    // If the pause were recorded as well, the file would last 4.5 seconds instead of 1.5.
    runFor(3.0);
    EXPECT_NEAR(r->currentTime(), 1.0, 1e-6);
    // record() also resumes: the same recorder goes on in the same file, and its time continues
    // from 1.0.
    ASSERT_TRUE(r->record());
    runFor(0.5);
    EXPECT_NEAR(r->currentTime(), 1.5, 1e-6);
    r->stop();
    auto decoded = media::AudioDecoder::decodeFile(path("paused.aac"), 16000);
    ASSERT_TRUE(decoded.pcm);
    EXPECT_NEAR(decoded.pcm->duration(), 1.5, 0.1);
}

TEST_F(AudioRecorderTest, TheFileCanBeReadWhileTheRecordingGoesOn) {
    media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(500));
    auto r = recorder("growing.aac");
    ASSERT_TRUE(r->record());
    runFor(3.4);
    EXPECT_NEAR(r->currentTime(), 3.4, 1e-6);
    // Whole frames are on disk; the encoder holds back about two frames (128 ms at 16 kHz).
    auto partial = media::AudioPlayer::withContentsOfFile(path("growing.aac"));
    ASSERT_TRUE(partial.player);
    // 3.4 seconds less the 0.128 held back leaves 3.272. Rounding down to a whole frame takes off
    // at most 0.064 more, which is about 3.208 and still above the bound.
    EXPECT_GT(partial.player->duration(), 3.2);
    EXPECT_LE(partial.player->duration(), 3.4);
    r->stop();
    auto whole = media::AudioPlayer::withContentsOfFile(path("growing.aac"));
    ASSERT_TRUE(whole.player);
    // Stopping writes out the frames the encoder still held, so the file now reaches the full
    // length.
    EXPECT_NEAR(whole.player->duration(), 3.4, 0.1);
}

TEST_F(AudioRecorderTest, RecordForDurationStopsByItselfAndTellsTheDelegate) {
    auto r = recorder("limited.aac");
    auto log = std::make_shared<FinishLog>();
    r->setDelegate(log);
    ASSERT_TRUE(r->recordForDuration(1.2));
    runFor(1.1);
    EXPECT_TRUE(r->isRecording());
    // The clock reaches 1.3 seconds, past the limit of 1.2. Nothing calls stop(), so the single
    // delegate call comes from the recorder's own end.
    runFor(0.2);
    EXPECT_FALSE(r->isRecording());
    EXPECT_EQ(log->calls, 1);
    auto decoded = media::AudioDecoder::decodeFile(path("limited.aac"), 16000);
    ASSERT_TRUE(decoded.pcm);
    EXPECT_NEAR(decoded.pcm->duration(), 1.2, 0.1);
}

TEST_F(AudioRecorderTest, AFileCanStandInForTheMicrophone) {
    media::AudioInput::shared()->setSource(std::make_shared<media::FileSource>(
        fnd::paths::join(fnd::paths::resourceDir(), media::SystemSounds::builtInResource(1007))));
    auto r = recorder("from-file.aac");
    float level = recordWithMeters(*r, 0.2);
    r->stop();
    // A wide range, enough to show that the file's sound reached the meter: clearly above silence
    // and below full scale, which is 0 dB.
    EXPECT_GT(level, -40);
    EXPECT_LT(level, 0);
}

TEST_F(AudioRecorderTest, RecordingNeedsAnActiveSessionThatCanRecord) {
    auto session = media::AudioSession::shared();
    // The session stays active from the fixture, so the category alone causes the first refusal.
    // The second has the right category but an inactive session.
    ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::Playback));
    auto r = recorder("refused.aac");
    EXPECT_FALSE(r->record());
    ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::PlayAndRecord));
    ASSERT_FALSE(session->setActive(false));
    EXPECT_FALSE(r->record());
    ASSERT_FALSE(session->setActive(true));
    // The same recorder works once both conditions hold, so a refused record() doesn't use it up.
    EXPECT_TRUE(r->record());
    r->stop();
}

TEST_F(AudioRecorderTest, BadSettingsPathsAndSourcesAreErrors) {
    media::RecorderSettings stereo;
    // Each of these inputs changes one thing from a valid setup, and make() itself reports the
    // error.
    stereo.numberOfChannels = 2;
    EXPECT_TRUE(media::AudioRecorder::make(path("a.aac"), stereo).error);
    media::RecorderSettings pcm;
    pcm.formatId = media::kAudioFormatLinearPCM;
    EXPECT_TRUE(media::AudioRecorder::make(path("a.aac"), pcm).error);
    EXPECT_TRUE(media::AudioRecorder::make("", media::RecorderSettings{}).error);
    // The rate is given as text; a value of the wrong type is an error and is not converted to a
    // number.
    fnd::Dictionary wrongType{{media::kAudioSampleRateKey, "16000"}};
    EXPECT_TRUE(media::AudioRecorder::make(path("a.aac"), wrongType).error);
    fnd::Dictionary good{{media::kAudioFormatIDKey, int64_t(media::kAudioFormatMPEG4AAC)},
                         {media::kAudioSampleRateKey, 16000.0},
                         {media::kAudioNumberOfChannelsKey, 1}};
    auto made = media::AudioRecorder::make(path("a.aac"), good);
    ASSERT_TRUE(made.recorder);
    EXPECT_EQ(made.recorder->settings().sampleRate, 16000);

    // make() doesn't look for the folder, so a recorder comes back and the failure shows only when
    // the file has to be opened.
    auto nowhere = media::AudioRecorder::make(path("missing/dir/a.aac"), media::RecorderSettings{});
    ASSERT_TRUE(nowhere.recorder);
    EXPECT_FALSE(nowhere.recorder->prepareToRecord());
    EXPECT_FALSE(nowhere.recorder->record());

    // The source is opened no earlier than record(), so a missing input file goes unnoticed while
    // the recorder is being made.
    media::AudioInput::shared()->setSource(std::make_shared<media::FileSource>(path("no-such.wav")));
    auto r = recorder("b.aac");
    EXPECT_FALSE(r->record());
}

TEST_F(AudioRecorderTest, DeletingARecordingRemovesItsFile) {
    auto r = recorder("gone.aac");
    ASSERT_TRUE(r->record());
    runFor(0.3);
    // Deleting is refused while the file is still being written; the recorder has to be stopped
    // first.
    EXPECT_FALSE(r->deleteRecording()) << "not while recording";
    r->stop();
    EXPECT_TRUE(fnd::paths::fileExists(path("gone.aac")));
    EXPECT_TRUE(r->deleteRecording());
    EXPECT_FALSE(fnd::paths::fileExists(path("gone.aac")));
}

}  // namespace
