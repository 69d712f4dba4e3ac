/*
 * Tests the recording overlay and the recorder separately, without a chat screen. The overlay part
 * maps levels to signal pictures, checks the layout and its two looks, and times the fade that
 * removes it. The recorder part feeds in a synthetic tone and goes through prepare and start, then
 * pause, stop or cancel; starting happens inside the completion of prepare, whose return value
 * decides whether the recording goes ahead. Level, progress and limit callbacks arrive while the
 * loop runs, and the checks also read shared state: audio session, background tasks and files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/chatkit/XHVoiceRecordHUD.h"
#include "app/chatkit/XHVoiceRecordHelper.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/audio/input/AudioInput.h"
#include "platform/media/audio/input/SynthesizedSource.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// ---- the overlay ----

struct LevelCase {
    double level;
    int digit;
};

class XHVoiceRecordLevels : public testenv::Test, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(XHVoiceRecordLevels, LevelPicksOneOfEightPictures) {
    auto hud = XHVoiceRecordHUD::initWithFrame(ui::Rect(0, 0, 140, 140));
    hud->setPeakPower(GetParam().level);
    std::string name = "RecordingSignal00" + std::to_string(GetParam().digit);
    EXPECT_EQ(XHVoiceRecordHUD::signalImageNameForPower(GetParam().level), name);
    // Two missing pictures would compare equal here, so the next line also requires that the
    // picture exists.
    EXPECT_EQ(hud->recordingHUDImageView()->image(), ui::Image::named(name));
    EXPECT_TRUE(hud->recordingHUDImageView()->image()) << name << " is in the bundle";
    // The raw value is kept even outside 0 to 1: 1.7 shows picture 8 but still reads back as 1.7.
    EXPECT_DOUBLE_EQ(hud->peakPower(), GetParam().level);
}

// The bands are uneven: 0.25 to 0.4 give picture 3 and 0.65 to 0.8 give picture 6, while 0.5 and
// 0.6 fall on 4 and 5. Levels past either end are held to the end pictures, so -0.2 gives 1 and
// 1.7 gives 8.
INSTANTIATE_TEST_SUITE_P(Bands, XHVoiceRecordLevels,
                         ::testing::Values(LevelCase{0, 1}, LevelCase{0.1, 1}, LevelCase{0.15, 2}, LevelCase{0.2, 2},
                                           LevelCase{0.25, 3}, LevelCase{0.3, 3}, LevelCase{0.35, 3},
                                           LevelCase{0.4, 3}, LevelCase{0.5, 4}, LevelCase{0.6, 5},
                                           LevelCase{0.65, 6}, LevelCase{0.7, 6}, LevelCase{0.8, 6},
                                           LevelCase{0.9, 7}, LevelCase{1.0, 8}, LevelCase{-0.2, 1},
                                           LevelCase{1.7, 8}),
                         [](const auto& info) {
                             // Test names cannot hold a decimal point, so the level goes in as a
                             // whole percent: 0.25 becomes 25.
                             return testenv::caseName(info.index, std::to_string(int(info.param.level * 100)) +
                                                                      "_percent");
                         });

class XHVoiceRecordHUDTest : public testenv::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        host = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 568));
        host->setBackgroundColor(ui::Color::rgb(235, 236, 240));
        window->addSubview(host);
    }
    void shoot(const std::string& name) {
        auto image = ui::Renderer::render(*host, 2);
        ASSERT_TRUE(image);
        std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
        EXPECT_TRUE(image->writePNG(dir + "/" + name + ".png"));
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> host;
};

TEST_F(XHVoiceRecordHUDTest, SquareWithMicrophoneLevelHintAndCancelState) {
    auto hud = XHVoiceRecordHUD::initWithFrame(ui::Rect(0, 0, 140, 140));
    hud->startRecordingHUDAtView(host);
    EXPECT_EQ(hud->superview(), host);
    EXPECT_EQ(hud->center(), ui::Point(160, 284));
    EXPECT_EQ(hud->backgroundColor(), ui::Color::black());
    EXPECT_EQ(hud->layer().cornerRadius(), 10);
    EXPECT_TRUE(hud->clipsToBounds());
    struct Part {
        std::shared_ptr<ui::View> view;
        ui::Rect frame;
    };
    // Frames are in the overlay's own 140 by 140 square. The cancel picture covers the area of
    // both the microphone and the level picture, so one set has to be hidden while the other
    // shows.
    for (const auto& p : {Part{hud->remindLabel(), {9, 114, 120, 21}}, Part{hud->microPhoneImageView(), {27, 8, 50, 99}},
                          Part{hud->recordingHUDImageView(), {82, 34, 18, 61}},
                          Part{hud->cancelRecordImageView(), {19, 7, 100, 100}}}) {
        ASSERT_TRUE(p.view);
        EXPECT_EQ(p.view->frame(), p.frame);
        EXPECT_EQ(p.view->autoresizingMask(), ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleBottomMargin);
    }
    EXPECT_EQ(hud->microPhoneImageView()->image(), ui::Image::named("RecordingBkg"));
    EXPECT_TRUE(ui::Image::named("RecordingBkg"));
    EXPECT_EQ(hud->cancelRecordImageView()->image(), ui::Image::named("RecordCancel"));
    EXPECT_TRUE(ui::Image::named("RecordCancel"));
    EXPECT_EQ(hud->remindLabel()->text(), "手指上滑，取消发送");
    EXPECT_EQ(hud->remindLabel()->font().pointSize(), 13);
    hud->setPeakPower(0.55);
    EXPECT_FALSE(hud->microPhoneImageView()->isHidden());
    EXPECT_TRUE(hud->cancelRecordImageView()->isHidden());
    shoot("voice_hud_recording");

    // resaueRecord turns the overlay to its cancel look and pauseRecord below turns it back, so
    // both must set the label text, the label background and what is hidden.
    hud->resaueRecord();
    EXPECT_EQ(hud->remindLabel()->text(), "松开手指，取消发送");
    EXPECT_EQ(hud->remindLabel()->backgroundColor(), (ui::Color{1, 0, 0, 0.63}));
    EXPECT_TRUE(hud->microPhoneImageView()->isHidden());
    EXPECT_TRUE(hud->recordingHUDImageView()->isHidden());
    EXPECT_FALSE(hud->cancelRecordImageView()->isHidden());
    shoot("voice_hud_cancel");

    hud->pauseRecord();
    EXPECT_EQ(hud->remindLabel()->text(), "手指上滑，取消发送");
    EXPECT_EQ(hud->remindLabel()->backgroundColor(), ui::Color::clear());
    EXPECT_FALSE(hud->microPhoneImageView()->isHidden());
    EXPECT_TRUE(hud->cancelRecordImageView()->isHidden());
}

TEST_F(XHVoiceRecordHUDTest, DismissalFadesOverAThirdOfASecondThenLeavesTheView) {
    for (bool cancel : {false, true}) {
        auto hud = XHVoiceRecordHUD::initWithFrame(ui::Rect(0, 0, 140, 140));
        hud->startRecordingHUDAtView(host);
        // Unset until the completion runs, so "not called yet" stays distinct from "called with
        // false".
        std::optional<bool> finished;
        auto done = [&](bool f) { finished = f; };
        if (cancel)
            hud->cancelRecordCompled(done);
        else
            hud->stopRecordCompled(done);
        // 0.2 s falls inside the fade of a third of a second and 0.4 s falls past it, so the two
        // checks bracket the moment the overlay leaves its view.
        runFor(0.2);
        EXPECT_EQ(hud->superview(), host);
        EXPECT_FALSE(finished);
        runFor(0.2);
        EXPECT_FALSE(hud->superview());
        EXPECT_EQ(finished, true);
        EXPECT_EQ(hud->alpha(), 0);
    }
}

// ---- the recorder ----

class XHVoiceRecordHelperTest : public testenv::Test {
protected:
    void SetUp() override {
        media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(440, 0.5));
        helper = XHVoiceRecordHelper::init();
        path = fnd::paths::join(fnd::paths::documents(), "test-MySound.aac");
    }
    // Prepares and, when the completion answers true, starts; true once recording runs.
    bool begin(bool goOn = true) {
        bool answered = false;
        // The start happens inside the completion, once the recorder is ready, and the returned
        // value tells the helper whether the press still stands. With goOn false nothing is
        // started, yet begin can still give true, because it reports that the answer came.
        helper->prepareRecordingWithPath(path, [&, goOn] {
            answered = true;
            if (goOn) helper->startRecordingWithStartRecorderCompletion(nullptr);
            return goOn;
        });
        return runUntil([&] { return answered; }, 5);
    }
    static size_t sizeOf(const std::string& p) {
        std::error_code ec;
        auto s = fs::file_size(p, ec);
        return ec ? 0 : size_t(s);
    }
    XHVoiceRecordHelperPtr helper;
    std::string path;
};

TEST_F(XHVoiceRecordHelperTest, ReleasedAfter3Point4SecondsLastsThatLong) {
    // Before a measurement the text is a plain "0"; getVoiceDuration gives one decimal, even for
    // "0.0".
    EXPECT_EQ(helper->recordDuration(), "0");
    EXPECT_EQ(helper->maxRecordTime(), 60);
    std::vector<float> levels;
    helper->setPeakPowerForChannel([&](float p) { levels.push_back(p); });
    ASSERT_TRUE(begin());
    EXPECT_EQ(helper->recordPath(), path);
    EXPECT_EQ(media::AudioSession::shared()->category(), media::AudioSessionCategory::PlayAndRecord);
    EXPECT_TRUE(media::AudioSession::shared()->isActive());
    EXPECT_TRUE(helper->isMetering());
    EXPECT_EQ(ui::Application::shared()->openBackgroundTaskCount(), 1u);
    runFor(3.4);
    bool stopped = false;
    helper->stopRecordingWithStopRecorderCompletion([&] { stopped = true; });
    ASSERT_TRUE(runUntil([&] { return stopped; }, 1));
    // One decimal of the file's length; the encoder pads the last frame (up to 64 ms).
    ASSERT_EQ(helper->recordDuration().size(), 3u);
    // The text may read "3.5", and 3.5 - 3.4 in doubles comes out slightly above 0.1; the extra
    // 1e-9 keeps that case inside the tolerance.
    EXPECT_NEAR(std::stod(helper->recordDuration()), 3.4, 0.1 + 1e-9);
    EXPECT_GT(sizeOf(path), 0u);
    EXPECT_FALSE(helper->recorder());
    EXPECT_FALSE(helper->isMetering());
    EXPECT_FALSE(media::AudioSession::shared()->isActive());
    EXPECT_EQ(ui::Application::shared()->openBackgroundTaskCount(), 0u);
    // Twenty level samples a second, each a level of the tone (−6 dB average → about 0.8).
    EXPECT_GE(levels.size(), 60u);
    // 3.4 s at twenty samples a second is 68, and the bounds leave room for a few samples lost or
    // gained.
    EXPECT_LE(levels.size(), 70u);
    EXPECT_NEAR(levels.back(), XHVoiceRecordHelper::levelForDecibels(-6), 0.1);
}

TEST_F(XHVoiceRecordHelperTest, TheLimitStopsOnceAtTheFirstSamplePast60Seconds) {
    int limits = 0;
    double atLimit = 0;
    helper->setMaxTimeStopRecorderCompletion([&] {
        ++limits;
        atLimit = helper->currentTimeInterval();
    });
    ASSERT_TRUE(begin());
    runFor(59.9);
    EXPECT_EQ(limits, 0);
    runFor(1.5);
    EXPECT_EQ(limits, 1);
    EXPECT_GT(atLimit, 60.0);
    // The limit is tested per sample, so the overshoot is at most one meter interval; 1e-6 absorbs
    // rounding.
    EXPECT_LE(atLimit, 60.0 + XHVoiceRecordHelper::kMeterInterval + 1e-6);
    EXPECT_FALSE(helper->recorder());
    EXPECT_FALSE(helper->isMetering());
    runFor(100);  // past the recorder's own 160 s: nothing more
    EXPECT_EQ(limits, 1);
    bool stopped = false;
    helper->stopRecordingWithStopRecorderCompletion([&] { stopped = true; });
    // The recorder is gone already, so the completion runs within the call, and the finished
    // file's duration can be read right after it.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(helper->recordDuration().substr(0, 3), "60.");
}

TEST_F(XHVoiceRecordHelperTest, APressGivenUpBeforeReadyLeavesNoFile) {
    // The completion answers false, so the helper must undo the whole preparation: file, recorder,
    // metering, session and background task.
    ASSERT_TRUE(begin(false));
    runFor(0.5);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(helper->recorder());
    EXPECT_FALSE(helper->isMetering());
    EXPECT_FALSE(media::AudioSession::shared()->isActive());
    EXPECT_EQ(ui::Application::shared()->openBackgroundTaskCount(), 0u);
}

TEST_F(XHVoiceRecordHelperTest, CancelDeletesTheFileAndIsQuietWithoutOne) {
    std::vector<fnd::MaybeError> answers;
    auto record = [&](const fnd::MaybeError& e) { answers.push_back(e); };
    helper->cancelledDeleteWithCompletion(record);  // no path yet
    ASSERT_TRUE(begin());
    runFor(1);
    helper->cancelledDeleteWithCompletion(record);
    EXPECT_FALSE(fs::exists(path));
    // The path outlives the file, so the third call differs from the first: it has a path that
    // leads nowhere instead of no path.
    EXPECT_EQ(helper->recordPath(), path);
    helper->cancelledDeleteWithCompletion(record);  // the file is gone already
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& a : answers) EXPECT_FALSE(a);
}

TEST_F(XHVoiceRecordHelperTest, PrepareWhileRecordingEndsItAndStartsNothing) {
    ASSERT_TRUE(begin());
    runFor(1);
    bool answered = false;
    // A different path makes a file created by this second prepare visible. The call ends the
    // running recording and leaves its own completion uncalled.
    helper->prepareRecordingWithPath(path + ".2", [&] {
        answered = true;
        return true;
    });
    runFor(1);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(helper->recorder());
    helper->startRecordingWithStartRecorderCompletion([&] { answered = true; });
    EXPECT_FALSE(answered);
    // The earlier meter timer is still set, but no sample finds a recorder.
    EXPECT_FALSE(fs::exists(path + ".2"));
}

TEST_F(XHVoiceRecordHelperTest, WhilePausedLevelsGoOnAndProgressStops) {
    int progressCalls = 0, levelCalls = 0;
    helper->setRecordProgress([&](float) { ++progressCalls; });
    helper->setPeakPowerForChannel([&](float) { ++levelCalls; });
    ASSERT_TRUE(begin());
    runFor(1);
    // Twenty samples a second would give about 20 calls in 1 s; more than 15 leaves slack for
    // timing.
    EXPECT_GT(progressCalls, 15);
    bool paused = false;
    helper->pauseRecordingWithPauseRecorderCompletion([&] { paused = true; });
    EXPECT_TRUE(paused);
    int progressBefore = progressCalls, levelsBefore = levelCalls;
    // Metering goes on while paused: levels keep arriving, but progress is held back until the
    // resume.
    runFor(1);
    EXPECT_EQ(progressCalls, progressBefore);
    EXPECT_GT(levelCalls, levelsBefore + 15);
    bool resumed = false;
    helper->resumeRecordingWithResumeRecorderCompletion([&] { resumed = true; });
    EXPECT_TRUE(resumed);
    runFor(0.5);
    EXPECT_GT(progressCalls, progressBefore);
}

TEST_F(XHVoiceRecordHelperTest, AFailingAudioSessionNeverAnswersThePrepare) {
    // A refused session is reported by silence: the completion is not called, so a caller must not
    // count on an answer. The 2 s of loop time rule out one that is merely slow.
    media::AudioSession::shared()->setSimulatedFailure(fnd::Error(561017449, "NSOSStatusErrorDomain", "busy"));
    bool answered = false;
    helper->prepareRecordingWithPath(path, [&] {
        answered = true;
        return true;
    });
    runFor(2);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(helper->recorder());
}

TEST_F(XHVoiceRecordHelperTest, AnUnreadableFileGivesZeroDuration) {
    fnd::paths::writeFileAtomically(path, std::string("not sound"));
    // A file that cannot be decoded and a path without a file end the same way, as "0.0" in the
    // helper's duration and not as an exception.
    helper->getVoiceDuration(path);
    EXPECT_EQ(helper->recordDuration(), "0.0");
    helper->getVoiceDuration(path + ".missing");
    EXPECT_EQ(helper->recordDuration(), "0.0");
}

TEST_F(XHVoiceRecordHelperTest, TheBackgroundTaskEndsWhenItsTimeRunsOut) {
    ASSERT_TRUE(begin());
    EXPECT_EQ(ui::Application::shared()->openBackgroundTaskCount(), 1u);
    // Running out of background time closes the task but leaves the recorder in place.
    ui::Application::shared()->expireBackgroundTasks();
    EXPECT_EQ(ui::Application::shared()->openBackgroundTaskCount(), 0u);
    EXPECT_TRUE(helper->recorder());
}

TEST(XHVoiceRecordHelperSettings, AreAacSixteenKilohertzMono) {
    auto settings = XHVoiceRecordHelper::recorderSettings();
    EXPECT_EQ(settings.keys(), (std::vector<std::string>{"AVFormatIDKey", "AVSampleRateKey", "AVNumberOfChannelsKey"}));
    EXPECT_EQ(settings["AVFormatIDKey"].asInt(), int64_t{0x61616320});
    EXPECT_DOUBLE_EQ(settings["AVSampleRateKey"].asDouble(), 16000.0);
    EXPECT_EQ(settings["AVNumberOfChannelsKey"].asInt(), 1);
    // The values fit a level that halves with each 20 dB down: -20 gives 0.5, and -160 is eight
    // halvings, 0.5^8 = 0.0039, within 0.0005 of 0.004.
    EXPECT_NEAR(XHVoiceRecordHelper::levelForDecibels(-20), 0.5, 0.01);
    EXPECT_NEAR(XHVoiceRecordHelper::levelForDecibels(-160), 0.004, 0.0005);
}

}  // namespace
