/*
 * Plays a finger on the hold-to-talk button of a chat screen and checks what is sent, what the
 * overlay shows and which files remain. The fixture feeds the audio input a synthetic tone and
 * shows a chat that stores its send callbacks. Voice tests go through press, optional drag and
 * release, running the loop in between so that recorder answers, timers and fades can happen.
 * Other tests call the picker, the file naming and the helper getters directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/chatkit/XHAudioPlayerHelper.h"
#include "app/chatkit/XHVoiceMediaInput.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/media/audio/input/AudioInput.h"
#include "platform/media/audio/input/SynthesizedSource.h"
#include "platform/media/photos/Camera.h"
#include "platform/media/photos/PhotoLibrary.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/widgets/Label.h"
#include "tests/chatkit/MessageListFixture.h"

namespace {

namespace fs = std::filesystem;
using chatkittest::MessageListTest;

// A chat screen that records the media the list hands it.
class MediaChat : public chatkittest::RecordingChat {
public:
    struct Voice {
        std::string path, duration;
    };
    std::vector<Voice> voices;
    std::vector<ui::ImagePtr> photos;
    std::vector<std::pair<ui::ImagePtr, std::string>> videos;
    void didSendVoice(const std::string& path, const std::string& duration, const std::string&, fnd::Date) override {
        voices.push_back({path, duration});
    }
    void didSendPhoto(const ui::ImagePtr& photo, const std::string&, fnd::Date) override { photos.push_back(photo); }
    void didSendVideoConverPhoto(const ui::ImagePtr& cover, const std::string& path, const std::string&,
                                 fnd::Date) override {
        videos.emplace_back(cover, path);
    }
};

// Other files in the documents directory do not count, because the name must contain "MySound".
// Directory iteration has no defined order, hence the sort.
std::vector<std::string> recordings() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fnd::paths::documents()))
        if (e.path().filename().string().find("MySound") != std::string::npos)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class XHVoiceMediaInputTest : public MessageListTest {
protected:
    // The tone is in place before the screen exists, and the talk button is read after the bar has
    // switched to voice and had 0.3 s to settle. The centre leaves the button's own coordinates
    // because touches are sent to the window.
    void SetUp() override {
        MessageListTest::SetUp();
        media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(300, 0.4));
        chat = std::make_shared<MediaChat>();
        show(chat);
        auto bar = chat->messageInputView();
        bar->messageStyleButtonClicked(bar->voiceChangeButton());  // hold to talk
        runFor(0.3);
        hold = bar->holdDownButton();
        centre = hold->convertPointToView({hold->bounds().width() / 2, hold->bounds().height() / 2}, nullptr);
    }
    // Finger down on the talk button; with `ready` the recorder gets to answer.
    void press(bool ready = true) {
        touch = ui::TouchSimulator::touchDown(window, centre);
        // The recorder answers through the run loop, so a press waits up to 2 s for it. Skipping
        // the wait lets the finger lift first, as the early-release test needs.
        if (ready) runUntil([&] { return chat->voiceMediaInput()->state() == XHVoiceMediaInput::State::Recording; }, 2);
    }
    void dragOut() { ui::TouchSimulator::touchMove(window, touch, {centre.x, centre.y - 200}); }
    void dragIn() { ui::TouchSimulator::touchMove(window, touch, centre); }
    void release() { ui::TouchSimulator::touchUp(window, touch); }
    // A failed ASSERT_TRUE leaves this helper, not the calling test. Pictures go to the
    // CHATKIT_SHOTS directory if set, else to the test's root.
    void shoot(const std::string& name) {
        auto image = ui::Renderer::render(*window, 2);
        ASSERT_TRUE(image);
        std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
        EXPECT_TRUE(image->writePNG(dir + "/" + name + ".png"));
    }

    std::shared_ptr<MediaChat> chat;
    std::shared_ptr<ui::Button> hold;
    ui::Point centre;
    std::shared_ptr<ui::Touch> touch;
};

TEST_F(XHVoiceMediaInputTest, HoldDragOffAndBackThenReleaseSendsTheRecording) {
    press();
    auto hud = chat->voiceMediaInput()->currentVoiceRecordHUD();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->superview(), chat->view());
    EXPECT_EQ(hud->frame().size, ui::Size(140, 140));
    EXPECT_EQ(hud->center(), ui::Point(160, 284));
    runFor(0.6);
    EXPECT_NE(hud->recordingHUDImageView()->image(), ui::Image::named("RecordingSignal001"));  // the level moved
    shoot("voice_input_recording");
    dragOut();
    EXPECT_EQ(hud->remindLabel()->text(), "松开手指，取消发送");
    EXPECT_FALSE(hud->cancelRecordImageView()->isHidden());
    shoot("voice_input_cancel");
    dragIn();
    EXPECT_EQ(hud->remindLabel()->text(), "手指上滑，取消发送");
    runFor(0.3);
    release();
    ASSERT_EQ(chat->voices.size(), 1u);
    EXPECT_EQ(chat->voices[0].duration.size(), 3u);  // "0.9"-like: one decimal
    // 0.6 s before the drag and 0.3 s after it add up to 0.9 s: dragging off and back does not
    // interrupt the recording.
    EXPECT_NEAR(std::stod(chat->voices[0].duration), 0.9, 0.15);
    EXPECT_TRUE(fs::file_size(chat->voices[0].path) > 0);
    EXPECT_EQ(fs::path(chat->voices[0].path).parent_path(), fs::path(fnd::paths::documents()));
    runFor(0.4);  // the overlay fades away and is dropped
    EXPECT_FALSE(hud->superview());
    EXPECT_FALSE(chat->voiceMediaInput()->currentVoiceRecordHUD());

    // The next recording gets a new overlay.
    press();
    // The first overlay is still held here, so its address cannot be reused and the inequality
    // proves a new object.
    EXPECT_NE(chat->voiceMediaInput()->currentVoiceRecordHUD(), hud);
    runFor(0.2);
    release();
    EXPECT_EQ(chat->voices.size(), 2u);
}

TEST_F(XHVoiceMediaInputTest, TheSentRecordingPlaysBackToItsEnd) {
    press();
    runFor(1.5);
    release();
    ASSERT_EQ(chat->voices.size(), 1u);
    struct Heard : XHAudioPlayerHelperDelegate {
        int begun = 0, stopped = 0;
        void didAudioPlayerBeginPlay(const std::shared_ptr<media::AudioPlayer>&) override { ++begun; }
        void didAudioPlayerStopPlay(const std::shared_ptr<media::AudioPlayer>&) override { ++stopped; }
    };
    auto heard = std::make_shared<Heard>();
    auto player = XHAudioPlayerHelper::shareInstance();
    player->setDelegate(heard);
    player->managerAudioWithFileName(chat->voices[0].path, true);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(heard->begun, 1);
    // 2 s outlasts the 1.5 s clip, so the stop callback comes from reaching the end, as the test
    // makes no stop call.
    runFor(2);
    EXPECT_EQ(heard->stopped, 1);
    auto played = media::AudioOutput::shared()->played();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().label, chat->voices[0].path);
    EXPECT_NEAR(played.back().duration, 1.5, 0.1);
}

TEST_F(XHVoiceMediaInputTest, AShortRecordingIsSentWithItsMeasuredDuration) {
    press();
    runFor(0.3);
    release();
    ASSERT_EQ(chat->voices.size(), 1u);
    EXPECT_NEAR(std::stod(chat->voices[0].duration), 0.3, 0.1);
}

// The screen closed and the main loop dropped while the overlay still fades out (the app
// closing): the overlay's pending fade does not keep it alive.
TEST_F(XHVoiceMediaInputTest, AnOverlayStillFadingOutIsFreedWithItsScreen) {
    press();
    runFor(0.3);
    // A strong pointer here would itself keep the overlay alive and spoil the last check.
    std::weak_ptr<XHVoiceRecordHUD> hud = chat->voiceMediaInput()->currentVoiceRecordHUD();
    ASSERT_FALSE(hud.expired());
    release();
    ASSERT_EQ(chat->voices.size(), 1u);
    ASSERT_TRUE(hud.lock()->superview());  // still fading
    std::weak_ptr<MediaChat> screen = chat;
    // The fixture's own references go first, then the application's hold on the window, then what
    // the loop has queued. A reference left over here would keep the screen alive whatever the
    // fade does.
    chat.reset();
    hold.reset();
    touch.reset();
    ui::Application::shared()->removeWindow(window);
    window.reset();
    fnd::RunLoop::main().reset();
    EXPECT_TRUE(screen.expired());
    EXPECT_TRUE(hud.expired());
}

TEST_F(XHVoiceMediaInputTest, ReleaseOffTheButtonDeletesAndSendsNothing) {
    press();
    runFor(1);
    dragOut();
    release();
    runFor(0.5);
    EXPECT_TRUE(chat->voices.empty());
    EXPECT_TRUE(recordings().empty());
    EXPECT_FALSE(chat->voiceMediaInput()->currentVoiceRecordHUD());
}

// Both passes lift the finger without waiting for the recorder, one on the button and one above
// it. The second of loop time gives a late answer its chance to do harm.
TEST_F(XHVoiceMediaInputTest, AnEarlyReleaseShowsNothingAndLeavesNoFile) {
    for (bool outside : {false, true}) {
        press(false);
        if (outside) dragOut();
        release();
        runFor(1);
        EXPECT_FALSE(chat->voiceMediaInput()->currentVoiceRecordHUD());
        EXPECT_TRUE(chat->voices.empty());
        EXPECT_TRUE(recordings().empty()) << outside;
        EXPECT_EQ(chat->voiceMediaInput()->state(), XHVoiceMediaInput::State::Idle);
    }
}

TEST_F(XHVoiceMediaInputTest, SixtySecondLimitSendsOnceWithTheFingerDown) {
    for (bool releaseOutside : {false, true}) {
        chat->voices.clear();
        press();
        runFor(59.9);
        EXPECT_TRUE(chat->voices.empty());
        // 59.9 s plus 0.3 s is 60.2 s, so the limit falls inside this step while the finger is
        // still down.
        runFor(0.3);
        ASSERT_EQ(chat->voices.size(), 1u);
        // The tenth is left open because the stop comes at a meter sample just past 60 s.
        EXPECT_EQ(chat->voices[0].duration.substr(0, 3), "60.");
        std::string path = chat->voices[0].path;
        runFor(5);
        // A release above the button otherwise deletes the recording. Once the limit has sent it,
        // neither kind of release may send again or remove the file.
        if (releaseOutside) dragOut();
        release();
        runFor(1);
        EXPECT_EQ(chat->voices.size(), 1u);
        EXPECT_TRUE(fs::exists(path)) << "the file stays for the send under way";
        fnd::Clock::shared().advance(1);  // a new second, a new name
    }
}

TEST_F(XHVoiceMediaInputTest, AMissingRecordingFileSendsNothing) {
    press();
    runFor(0.5);
    // Removed between press and release: recordPath names the file by then, and the release finds
    // nothing to send.
    fs::remove(chat->voiceRecordHelper()->recordPath());
    release();
    EXPECT_TRUE(chat->voices.empty());
}

TEST_F(XHVoiceMediaInputTest, RecordingFilesAreNamedBy24HourTimeAndNeverShared) {
    auto zone = fnd::TimeZone::device();
    // Sets the wall clock so that local time reads hour:41:07 in whatever zone the device uses.
    // For 21 the base moves by 12 * 3600 = 43200 s; in a zone 8 hours ahead, subtracting the 28800
    // s offset brings local time back to 21:41:07.
    auto at = [&](int hour) {
        double utc = 1433151667.0 + (hour - 9) * 3600.0;  // 2015-06-01 09:41:07 UTC
        fnd::Clock::shared().setWall(utc - zone->offsetAt(utc));
        return fs::path(XHMessageTableViewController::getRecorderPath()).filename().string();
    };
    EXPECT_EQ(at(9), "2015-06-01-09-41-07-MySound.aac");
    EXPECT_EQ(at(21), "2015-06-01-21-41-07-MySound.aac");
    // Same second as the call before, so the plain name is taken; a counter that starts at 2 goes
    // in before the suffix.
    EXPECT_EQ(at(21), "2015-06-01-21-41-07-2-MySound.aac");
    EXPECT_EQ(at(21), "2015-06-01-21-41-07-3-MySound.aac");
    // Nothing was recorded, so the four files come from getRecorderPath itself: it leaves a file
    // under the name it returns.
    EXPECT_EQ(recordings().size(), 4u);
}

TEST_F(XHVoiceMediaInputTest, ShareItemsOpenThePickerAndSendPicturesOnly) {
    // No camera and no library: item 1 and item 0 send nothing and show nothing.
    for (int64_t item : {1, 0}) {
        chat->showPhotoPickerWithSourceType(item);
        runFor(0.5);
        EXPECT_FALSE(chat->presentedViewController());
    }
    EXPECT_TRUE(chat->photos.empty());

    std::string library = env.root() + "/photos";
    fnd::paths::ensureDirectory(library);
    ui::Image::filled({40, 20}, 1, ui::Color::red())->writePNG(library + "/a.png");
    media::PhotoLibrary::shared()->setFolder(library);
    chat->showPhotoPickerWithSourceType(0);
    runFor(1);
    auto picker = chat->photographyHelper()->pickerController();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->pickItemAtIndex(0));
    runFor(1);
    ASSERT_EQ(chat->photos.size(), 1u);
    EXPECT_EQ(chat->photos[0]->size(), ui::Size(40, 20));
    EXPECT_FALSE(chat->presentedViewController());

    media::Camera::shared()->setSource([] { return ui::Image::filled({8, 8}, 1, ui::Color::green()); });
    chat->showPhotoPickerWithSourceType(1);
    runFor(1);
    picker = chat->photographyHelper()->pickerController();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->takePicture());
    runFor(1);
    EXPECT_EQ(chat->photos.size(), 2u);
    EXPECT_TRUE(chat->videos.empty());
}

// Hands five answers straight to the input. The bare picture and the info with originalImage
// become the two photos, the movie info becomes the one video, and the last two send nothing.
TEST_F(XHVoiceMediaInputTest, PickerResultsTurnIntoPhotoOrVideoSends) {
    auto input = chat->voiceMediaInput();
    auto picture = ui::Image::filled({4, 4}, 1, ui::Color::blue());
    input->didFinishTakeMedia(picture, std::nullopt);
    media::PickedMediaInfo still;
    still.originalImage = picture;
    input->didFinishTakeMedia(nullptr, still);
    std::string cover = env.root() + "/clip.png";  // the platform's stand-in video frame
    ui::Image::filled({6, 6}, 1, ui::Color::red())->writePNG(cover);
    media::PickedMediaInfo movie;
    movie.mediaType = media::kMediaTypeMovie;
    movie.mediaURL = cover;
    input->didFinishTakeMedia(nullptr, movie);
    input->didFinishTakeMedia(nullptr, std::nullopt);  // nothing picked
    media::PickedMediaInfo empty;
    input->didFinishTakeMedia(nullptr, empty);  // a picture entry without a picture
    EXPECT_EQ(chat->photos.size(), 2u);
    ASSERT_EQ(chat->videos.size(), 1u);
    EXPECT_EQ(chat->videos[0].second, cover);
}

TEST_F(XHVoiceMediaInputTest, HelpersAreMadeOnceOnFirstRead) {
    // Two reads must give the same object; a getter that built a helper per call would lose state,
    // such as the recording path, between press and release.
    EXPECT_EQ(chat->voiceRecordHelper(), chat->voiceRecordHelper());
    EXPECT_EQ(chat->voiceRecordHelper()->maxRecordTime(), 60);
    EXPECT_EQ(chat->photographyHelper(), chat->photographyHelper());
    EXPECT_EQ(chat->locationHelper(), chat->locationHelper());
    EXPECT_EQ(chat->voiceRecordHUD()->frame(), ui::Rect(0, 0, 140, 140));
}

}  // namespace
