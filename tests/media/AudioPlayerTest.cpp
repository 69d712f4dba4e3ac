/*
 * Tests the player on top of the decoder and the shared audio output, using the bundled clips and
 * files made on the spot. A player comes from a file or from bytes as a result holding either a
 * player or an error, so failures are checked as values. Playback runs on the manual clock, and
 * the output's history shows which voices a player started. The last test covers how clip names
 * are turned into paths.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioDecoder.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/sounds/SoundBundle.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct FinishLog : media::AudioPlayerDelegate {
    int calls = 0;
    void audioPlayerDidFinishPlaying(media::AudioPlayer&, bool ok) override {
        EXPECT_TRUE(ok);
        ++calls;
    }
};

class AudioPlayerTest : public testenv::Test {};

TEST_F(AudioPlayerTest, PlayPauseResumeStopAndPlayAgainFollowTheClock) {
    std::string clip = media::SoundBundle::path("voice_frog", "mp3");
    ASSERT_FALSE(clip.empty());
    auto made = media::AudioPlayer::withContentsOfFile(clip);
    // The streamed text is evaluated only when the assertion fails, so the error is dereferenced
    // only when there is no player.
    ASSERT_TRUE(made.player) << made.error->description;
    auto player = made.player;
    auto log = std::make_shared<FinishLog>();
    player->setDelegate(log);
    double d = player->duration();
    // The table plays 1.0 second in all before the row that runs the clip out; a shorter clip
    // would end too early and upset the rows between.
    ASSERT_GT(d, 1.0);

    // The time and the number of finishes are what must hold after the clock has advanced, and
    // finishes add up over the rows. The run-out row starts at 1.0 and advances d - 1.0 + 0.01, so
    // it ends 0.01 past the end whatever the length of the clip.
    struct Step {
        const char* action;
        double advance;
        bool playing;
        double time;
        int finishes;
    };
    // Each row: do the action, let the clock run, then look.
    const std::vector<Step> table = {
        {"play", 0.5, true, 0.5, 0},
        {"pause", 2.0, false, 0.5, 0},
        {"play", 0.25, true, 0.75, 0},   // a paused player resumes
        {"stop", 1.0, false, 0.75, 0},   // stop keeps the place
        {"play", 0.25, true, 1.0, 0},    // and play goes on from it
        {"none", d - 1.0 + 0.01, false, 0.0, 1},  // ran out: finished once, back to the start
        {"play", 0.1, true, 0.1, 1},     // starts over
    };
    for (const auto& step : table) {
        std::string a = step.action;
        if (a == "play") EXPECT_TRUE(player->play());
        else if (a == "pause") player->pause();
        else if (a == "stop") player->stop();
        runFor(step.advance);
        SCOPED_TRACE(a);
        EXPECT_EQ(player->isPlaying(), step.playing);
        EXPECT_NEAR(player->currentTime(), step.time, 1e-6);
        EXPECT_EQ(log->calls, step.finishes);
    }
    player->stop();
    auto played = media::AudioOutput::shared()->played();
    // Resuming after a pause adds no entry, so a paused player keeps its voice, while stop gives
    // it up and the next play starts a new one.
    ASSERT_EQ(played.size(), 3u);  // play, play after stop, play after the end
    EXPECT_EQ(played[0].label, clip);
    EXPECT_FALSE(played[0].finished);
    EXPECT_TRUE(played[1].finished);
}

TEST_F(AudioPlayerTest, DroppingAPlayerSilencesIt) {
    auto made = media::AudioPlayer::withContentsOfFile(media::SoundBundle::path("voice_cat", "mp3"));
    ASSERT_TRUE(made.player);
    made.player->play();
    EXPECT_EQ(media::AudioOutput::shared()->activeCount(), 1u);
    // This is the only reference the test holds, so the player is destroyed here and has to end
    // its voice in the output as it goes.
    made.player.reset();
    EXPECT_EQ(media::AudioOutput::shared()->activeCount(), 0u);
}

TEST_F(AudioPlayerTest, EveryBundledClipOpensWithADuration) {
    auto names = media::SoundBundle::list();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        // The list gives file names with their extension, relative to the sound folder, so the
        // full path is put together here.
        auto made = media::AudioPlayer::withContentsOfFile(fnd::paths::join(
            fnd::paths::join(fnd::paths::resourceDir(), media::SoundBundle::kFolder), name));
        ASSERT_TRUE(made.player) << name << ": " << made.error->description;
        EXPECT_GT(made.player->duration(), 0.1) << name;
        EXPECT_LT(made.player->duration(), 10) << name;
    }
    for (const char* voice : {"voice_parrot", "voice_frog", "voice_cat", "voice_dog", "voice_song", "voice_donkey"})
        EXPECT_FALSE(media::SoundBundle::path(voice, "mp3").empty()) << voice;
}

TEST_F(AudioPlayerTest, BadOrMissingFilesAreErrorValues) {
    auto write = [&](const std::string& name, const fnd::Data& bytes) {
        std::string p = fnd::paths::join(env.root(), name);
        // writeFileAtomically answers with an error, so false means the file was written.
        EXPECT_FALSE(fnd::paths::writeFileAtomically(p, bytes));
        return p;
    };
    auto clip = fnd::paths::readFile(media::SoundBundle::path("voice_dog", "mp3"));
    ASSERT_TRUE(clip);
    fnd::Data truncatedHeader(clip->begin(), clip->begin() + 3);
    // Seven bytes with nothing behind them: a decoder that accepts the header still finds no audio
    // to give.
    fnd::Data adtsHeaderOnly = {0xFF, 0xF1, 0x60, 0x40, 0x10, 0x1F, 0xFC};
    fnd::Data text(std::begin("just some text, not a sound"), std::end("just some text, not a sound"));
    fnd::Data png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing", fnd::paths::join(env.root(), "no-such.mp3")},
        {"empty", write("empty.aac", {})},
        {"text", write("text.mp3", text)},
        {"png", write("picture.aac", png)},
        {"three bytes", write("short.mp3", truncatedHeader)},
        {"ADTS header only", write("header.aac", adtsHeaderOnly)},
        {"folder", env.root()},
    };
    for (const auto& [what, p] : cases) {
        // Each bad input must give no player and an error from the one audio domain, whether the
        // file can't be read at all, as with the folder, or its content is no sound.
        auto made = media::AudioPlayer::withContentsOfFile(p);
        EXPECT_FALSE(made.player) << what;
        ASSERT_TRUE(made.error) << what;
        EXPECT_EQ(made.error->domain, "MediaAudioErrorDomain") << what;
    }
    // Limits: more than three minutes of sound, or more bytes than a voice clip could need.
    auto wav = [](uint32_t rate, uint32_t samples) {
        // Builds a WAV file in memory: a 44-byte header, then one byte per sample, mono. One
        // second therefore takes as many bytes as the rate.
        fnd::Data d;
        d.reserve(44 + samples);
        auto put = [&](const char* four) { for (int i = 0; i < 4; ++i) d.push_back(uint8_t(four[i])); };
        // WAV numbers are little-endian; shifting byte by byte gives that order on any host.
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { d.push_back(uint8_t(v)); d.push_back(uint8_t(v >> 8)); };
        // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the
        // samples.
        put("RIFF"); u32(36 + samples); put("WAVE"); put("fmt "); u32(16);
        u16(1); u16(1); u32(rate); u32(rate); u16(1); u16(8);
        put("data"); u32(samples);
        // 8-bit WAV samples are unsigned, so 128 is the middle and means silence.
        d.resize(d.size() + samples, 128);
        return d;
    };
    // Shows first that the helper makes a file the player accepts, so the refusal of the long one
    // below is down to its length.
    auto shortWav = media::AudioPlayer::withData(wav(8000, 8000));
    ASSERT_TRUE(shortWav.player) << shortWav.error->description;
    EXPECT_NEAR(shortWav.player->duration(), 1.0, 0.01);
    // The low rate keeps the data small: at three minutes the limit plus ten seconds is 190
    // seconds, or 190000 bytes of samples.
    auto longWav = media::AudioPlayer::withData(wav(1000, uint32_t(media::AudioDecoder::kMaxSeconds + 10) * 1000));
    ASSERT_TRUE(longWav.error);
    EXPECT_EQ(longWav.error->code, media::audio_error::kTooLong);
    // One byte over the limit. Zeros are no sound format, yet the error is kTooLong, so the size
    // is judged before the content.
    auto huge = media::AudioPlayer::withData(fnd::Data(media::AudioDecoder::kMaxBytes + 1, 0));
    ASSERT_TRUE(huge.error);
    EXPECT_EQ(huge.error->code, media::audio_error::kTooLong);

    // Half a clip still plays what is there.
    fnd::Data half(clip->begin(), clip->begin() + long(clip->size() / 2));
    auto made = media::AudioPlayer::withData(half);
    ASSERT_TRUE(made.player);
    EXPECT_GT(made.player->duration(), 0);
}

TEST_F(AudioPlayerTest, NamesOutsideTheBundleResolveToNothing) {
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"../seed/cards", "json"}, {"..", "mp3"}, {"voice_cat/..", "mp3"}, {"/etc/passwd", ""},
        {"system/received_message", "wav"}, {"voice_unknown", "mp3"}, {"", "mp3"},
        {"voice_cat", "../voice_cat.mp3"}, {"voice_cat", ""}, {"voice_cat", "wav"},
        {std::string("voice_cat\0x", 11), "mp3"},
    };
    // Refused are names that climb out of the folder, absolute paths, subfolders, unknown or empty
    // names, and a known name with the wrong type. The entry with a NUL passes its length, 11,
    // explicitly; without it the string would end at "voice_cat", which is a valid clip.
    for (const auto& [name, type] : refused) EXPECT_EQ(media::SoundBundle::path(name, type), "") << name << "." << type;
    // The counterpart to the refusals: a lookup that refused everything would fail here.
    EXPECT_NE(media::SoundBundle::path("voice_cat", "mp3"), "");
}

}  // namespace
