#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/spare/XHVoiceCommonHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TimeZone.h"
#include "platform/media/audio/RecorderSettings.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class XHVoiceCommonHelperTest : public testenv::Test {
protected:
    std::string folder() { return XHVoiceCommonHelper::getCacheDirectory(); }
    void touch(const std::string& path) { std::ofstream(path) << "x"; }
    std::set<std::string> entries() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder())) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(XHVoiceCommonHelperTest, FolderIsDocumentsAudioMadeOnFirstUse) {
    std::string expected = fnd::paths::join(fnd::paths::documents(), "Audio");
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_EQ(XHVoiceCommonHelper::getCacheDirectory(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(XHVoiceCommonHelper::getCacheDirectory(), expected);
}

TEST_F(XHVoiceCommonHelperTest, LocalRecordingNameIs24HourTimeThenLocalfile) {
    // 2016-01-02 03:04:05 in the device's zone.
    auto zone = fnd::TimeZone::device();
    double local = 1451703845.0;  // 2016-01-02 03:04:05 UTC
    fnd::Clock::shared().setWall(local - zone->offsetAt(local));
    EXPECT_EQ(XHVoiceCommonHelper::getCurrentTimeString(), "20160102030405localfile");
    fnd::Clock::shared().setWall(1451703845.0 + 12 * 3600 - zone->offsetAt(local));
    EXPECT_EQ(XHVoiceCommonHelper::getCurrentTimeString(), "20160102150405localfile");
}

TEST_F(XHVoiceCommonHelperTest, RecorderSettingsAreLinearPcm8kMono16Bit) {
    auto settings = XHVoiceCommonHelper::getAudioRecorderSettingDict();
    EXPECT_EQ(settings.keys(), (std::vector<std::string>{media::kAudioSampleRateKey, media::kAudioFormatIDKey,
                                                         media::kAudioLinearPCMBitDepthKey,
                                                         media::kAudioNumberOfChannelsKey}));
    EXPECT_DOUBLE_EQ(settings[media::kAudioSampleRateKey].asDouble(), 8000.0);
    EXPECT_EQ(settings[media::kAudioFormatIDKey].asInt(), int64_t{0x6C70636D});
    EXPECT_EQ(settings[media::kAudioLinearPCMBitDepthKey].asInt(), 16);
    EXPECT_EQ(settings[media::kAudioNumberOfChannelsKey].asInt(), 1);
}

struct PathCase {
    std::string name;
    std::string type;
    bool accepted;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name << " ." << c.type; }
};

class VoicePathChecks : public XHVoiceCommonHelperTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(VoicePathChecks, OnlyPlainNamesGetAPath) {
    const auto& c = GetParam();
    auto withType = XHVoiceCommonHelper::getPathByFileName(c.name, c.type);
    auto plain = XHVoiceCommonHelper::getPathByFileName(c.name + "." + c.type);
    EXPECT_EQ(withType.has_value(), c.accepted);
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
    XHVoiceCommonHelper::removeRecordedFile(c.name, c.type);
    EXPECT_TRUE(fs::exists(outside));
}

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
    fs::create_directory_symlink(outside, folder() + "/link");
    XHVoiceCommonHelper::removeAudioFile(std::nullopt, nullptr);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(fs::exists(outside + "/keep.wav"));
}

}  // namespace
