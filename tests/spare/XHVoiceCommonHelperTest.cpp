/*
 * Checks the voice helper against a real folder on disk: where recordings live, how they are
 * named, which settings the recorder gets, and which files the removal calls take or spare. Tests
 * create small marker files in the folder, call the helper, then compare the names that are left.
 * One test goes the whole way instead, recording a tone with the helper's path and settings,
 * parsing the WAVE bytes by hand and opening the file in the player. Names that could lead out of
 * the folder are run through a parameterised suite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/spare/XHVoiceCommonHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TimeZone.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/audio/RecorderSettings.h"
#include "platform/media/audio/input/AudioInput.h"
#include "platform/media/audio/input/SynthesizedSource.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class XHVoiceCommonHelperTest : public testenv::Test {
protected:
    // Asking for the folder also creates it, so building a path with folder() is what lets touch()
    // succeed; an ofstream makes no parent directories.
    std::string folder() { return XHVoiceCommonHelper::getCacheDirectory(); }
    void touch(const std::string& path) { std::ofstream(path) << "x"; }
    // Returns bare file names in a set, so comparisons don't depend on the order in which the
    // directory lists them. The iterator throws if the folder is missing, but folder() has just
    // made it.
    std::set<std::string> entries() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder())) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(XHVoiceCommonHelperTest, FolderIsDocumentsAudioMadeOnFirstUse) {
    std::string expected = fnd::paths::join(fnd::paths::documents(), "Audio");
    // Holds only while nothing earlier in this test has asked for the folder, since the first
    // request creates it.
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_EQ(XHVoiceCommonHelper::getCacheDirectory(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(XHVoiceCommonHelper::getCacheDirectory(), expected);
}

TEST_F(XHVoiceCommonHelperTest, LocalRecordingNameIs24HourTimeThenLocalfile) {
    // 2016-01-02 03:04:05 in the device's zone.
    auto zone = fnd::TimeZone::device();
    double local = 1451703845.0;  // 2016-01-02 03:04:05 UTC
    // Taking off the zone's offset makes the device's local time read 03:04:05 wherever the test
    // runs. In a zone two hours ahead, the clock is set to 01:04:05 UTC.
    fnd::Clock::shared().setWall(local - zone->offsetAt(local));
    EXPECT_EQ(XHVoiceCommonHelper::getCurrentTimeString(), "20160102030405localfile");
    // Twelve hours later the hour must read 15; a 12-hour format would give 03 again and two
    // recordings could share a name.
    fnd::Clock::shared().setWall(1451703845.0 + 12 * 3600 - zone->offsetAt(local));
    EXPECT_EQ(XHVoiceCommonHelper::getCurrentTimeString(), "20160102150405localfile");
}

TEST_F(XHVoiceCommonHelperTest, RecorderSettingsAreLinearPcm8kMono16Bit) {
    auto settings = XHVoiceCommonHelper::getAudioRecorderSettingDict();
    // The keys are compared as a vector, so their order counts as well as their presence.
    EXPECT_EQ(settings.keys(), (std::vector<std::string>{media::kAudioSampleRateKey, media::kAudioFormatIDKey,
                                                         media::kAudioLinearPCMBitDepthKey,
                                                         media::kAudioNumberOfChannelsKey}));
    EXPECT_DOUBLE_EQ(settings[media::kAudioSampleRateKey].asDouble(), 8000.0);
    EXPECT_EQ(settings[media::kAudioFormatIDKey].asInt(), int64_t{0x6C70636D});
    EXPECT_EQ(settings[media::kAudioLinearPCMBitDepthKey].asInt(), 16);
    EXPECT_EQ(settings[media::kAudioNumberOfChannelsKey].asInt(), 1);
}

// The helper's settings are what the recorder takes: a second of a tone becomes a WAVE file
// of 8000 16-bit mono samples, which the player reads back as one second.
TEST_F(XHVoiceCommonHelperTest, TheRecorderTakesTheSettingsIntoAWaveFile) {
    auto session = media::AudioSession::shared();
    // These calls return an error when they fail, so a false value means success.
    ASSERT_FALSE(session->setCategory(media::AudioSessionCategory::PlayAndRecord));
    ASSERT_FALSE(session->setActive(true));
    media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(440, 0.5));
    auto path = XHVoiceCommonHelper::getPathByFileName(XHVoiceCommonHelper::getCurrentTimeString(), "wav");
    ASSERT_TRUE(path);
    auto made = media::AudioRecorder::make(*path, XHVoiceCommonHelper::getAudioRecorderSettingDict());
    // The error is read only when the assertion fails, which is when there is no recorder and an
    // error is expected in its place.
    ASSERT_TRUE(made.recorder) << made.error->description;
    ASSERT_TRUE(made.recorder->record());
    runFor(1.0);
    made.recorder->stop();

    auto bytes = fnd::paths::readFile(*path);
    ASSERT_TRUE(bytes);
    // A 44-byte header, then 8000 samples of 2 bytes: 16044 bytes in all.
    ASSERT_EQ(bytes->size(), 44u + 8000 * 2);
    auto text = [&](size_t at) { return std::string(bytes->begin() + long(at), bytes->begin() + long(at) + 4); };
    // WAVE numbers are little-endian, so the lower byte comes first: the bytes 40 1F read as
    // 0x1F40, which is 8000. u32 joins two such halves, the low one first.
    auto u16 = [&](size_t at) { return unsigned((*bytes)[at]) | unsigned((*bytes)[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(text(0), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 16044 - 8 = 16036.
    EXPECT_EQ(u32(4), 36u + 16000);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(u16(20), 1u) << "integer PCM";
    EXPECT_EQ(u16(22), 1u) << "mono";
    EXPECT_EQ(u32(24), 8000u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(text(36), "data");
    EXPECT_EQ(u32(40), 16000u);
    int loudest = 0;
    // Samples start right after the header. The cast to int16_t in the loop brings back the sign,
    // and widening to int before abs keeps -32768 from overflowing.
    for (size_t i = 44; i + 1 < bytes->size(); i += 2)
        loudest = std::max(loudest, std::abs(int(int16_t(u16(i)))));
    // Half of 32767 is about 16384; the margin of 400 allows for samples that miss the exact crest
    // of the wave.
    EXPECT_NEAR(loudest, 0.5 * 32767, 400) << "the tone at half scale";
    auto player = media::AudioPlayer::withContentsOfFile(*path);
    ASSERT_TRUE(player.player);
    EXPECT_NEAR(player.player->duration(), 1.0, 0.01);

    // Linear PCM under another name, or of a depth no file holds, is refused.
    auto settings = XHVoiceCommonHelper::getAudioRecorderSettingDict();
    // The settings are still the good ones here, so the file name alone causes the refusal.
    EXPECT_TRUE(media::AudioRecorder::make(folder() + "/a.caf", settings).error);
    settings.set(media::kAudioLinearPCMBitDepthKey, fnd::Value(12));
    EXPECT_TRUE(media::AudioRecorder::make(*path, settings).error);
    // The right depth given as text is refused too: the value must be a number.
    settings.set(media::kAudioLinearPCMBitDepthKey, fnd::Value("16"));
    EXPECT_TRUE(media::AudioRecorder::make(*path, settings).error);
}

struct PathCase {
    std::string name;
    std::string type;
    bool accepted;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name << " ." << c.type; }
};

class VoicePathChecks : public XHVoiceCommonHelperTest, public ::testing::WithParamInterface<PathCase> {};

// Asks for the path in both forms, with the type apart and with it already joined to the name, and
// expects the same verdict from both.
TEST_P(VoicePathChecks, OnlyPlainNamesGetAPath) {
    const auto& c = GetParam();
    auto withType = XHVoiceCommonHelper::getPathByFileName(c.name, c.type);
    auto plain = XHVoiceCommonHelper::getPathByFileName(c.name + "." + c.type);
    EXPECT_EQ(withType.has_value(), c.accepted);
    // With an empty name the joined form would be just ".amr", which is a different question, so
    // only the two-argument form is checked for it.
    if (!c.name.empty()) {
        EXPECT_EQ(plain.has_value(), c.accepted);
    }
    if (c.accepted) {
        EXPECT_EQ(*withType, folder() + "/" + c.name + "." + c.type);
        EXPECT_EQ(fs::path(*withType).parent_path(), fs::path(folder()));
    }
    // A file beside the folder must survive a removal asked with the hostile name.
    std::string outside = fnd::paths::join(fnd::paths::documents(), "keep.amr");
    touch(outside);
    // From inside the folder, "../keep" with type "amr" points exactly at the file made above, so
    // a removal that skipped the name check would delete it.
    XHVoiceCommonHelper::removeRecordedFile(c.name, c.type);
    EXPECT_TRUE(fs::exists(outside));
}

// The accepted names use only letters, digits, "_" and "-". The type is checked as well as the
// name, as "../amr" shows. The name with a NUL inside is built with an explicit length of 3,
// because a plain literal would end at "a".
INSTANTIATE_TEST_SUITE_P(
    Names, VoicePathChecks,
    ::testing::Values(PathCase{"20160102030405localfile", "wav", true}, PathCase{"abc_wavToAmr-1", "amr", true},
                      PathCase{"../keep", "amr", false}, PathCase{"..", "amr", false},
                      PathCase{"a/b", "amr", false}, PathCase{"/etc/passwd", "amr", false},
                      PathCase{"", "amr", false}, PathCase{"abc", "../amr", false},
                      PathCase{"name with space", "amr", false}, PathCase{"声音", "amr", false},
                      PathCase{"a\\b", "amr", false}, PathCase{std::string("a\0b", 3), "amr", false}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name + "_" + info.param.type, 24); });

TEST_F(XHVoiceCommonHelperTest, RemovingARecordingTakesItsConversionsToo) {
    for (const char* name : {"abcwavToAmr.amr", "abc.wav", "abcamrToWav.amr", "other.amr"}) touch(folder() + "/" + name);
    int called = 0;
    // The name of a converted file must lead back to its base: from "abcwavToAmr" the removal also
    // has to find "abc.wav" and "abcamrToWav.amr", and leave "other.amr" alone.
    XHVoiceCommonHelper::removeRecordedFileWithOnlyName(std::string("abcwavToAmr"), [&] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_EQ(entries(), (std::set<std::string>{"other.amr"}));

    // Missing files are fine; an empty or absent name does nothing, not even the block.
    XHVoiceCommonHelper::removeRecordedFileWithOnlyName(std::string("abcwavToAmr"), [&] { ++called; });
    EXPECT_EQ(called, 2);
    XHVoiceCommonHelper::removeRecordedFileWithOnlyName(std::string(), [&] { ++called; });
    XHVoiceCommonHelper::removeRecordedFileWithOnlyName(std::nullopt, [&] { ++called; });
    EXPECT_EQ(called, 2);
    EXPECT_EQ(entries(), (std::set<std::string>{"other.amr"}));
}

TEST_F(XHVoiceCommonHelperTest, ClearingKeepsLocalRecordingsOnlyWhenNamed) {
    auto fill = [&] {
        for (const char* name : {"1localfile.wav", "x.amr", "y.wav"}) touch(folder() + "/" + name);
    };
    fill();
    int called = 0;
    // The name matches no file here. Giving any name at all is enough to spare "1localfile.wav",
    // while nullopt below clears everything.
    XHVoiceCommonHelper::removeAudioFile(std::string("anything"), [&] { ++called; });
    EXPECT_EQ(entries(), (std::set<std::string>{"1localfile.wav"}));
    fill();
    XHVoiceCommonHelper::removeAudioFile(std::nullopt, [&] { ++called; });
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(called, 2);
}

TEST_F(XHVoiceCommonHelperTest, ClearingRemovesALinkButNotWhatItPointsTo) {
    std::string outside = fnd::paths::join(fnd::paths::documents(), "precious");
    fs::create_directories(outside);
    touch(outside + "/keep.wav");
    // The link sits inside the folder but leads to a sibling directory. A clearing that followed
    // it would delete keep.wav.
    fs::create_directory_symlink(outside, folder() + "/link");
    XHVoiceCommonHelper::removeAudioFile(std::nullopt, nullptr);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(fs::exists(outside + "/keep.wav"));
}

}  // namespace
