/*
 * Checks the movie player on a short generated clip whose colour tells the time: red in its first
 * half, blue in its second. Tests advance the clock with runFor, render the player's view and read
 * a pixel to learn which picture is shown. The fixture counts finish notifications, which
 * separates a movie that ended or failed from one that loops or was stopped.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/media/movie/MoviePlayerController.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "tests/media/MovieClipWriter.h"
#include "tests/support/TestEnvironment.h"

namespace {

class MoviePlayerTest : public testenv::Test {
protected:
    std::string clip;
    int finishes = 0;
    void SetUp() override {
        clip = fnd::paths::join(env.root(), "clip.mp4");
        // 1 s at 10 pictures a second: red for the first half, blue for the second.
        std::vector<mediatest::Rgb> colours(5, {220, 20, 20});
        // Resizing keeps the five red entries and fills just the five new ones with blue.
        colours.resize(10, {20, 20, 220});
        ASSERT_TRUE(mediatest::writeMovieClip(clip, 64, 48, 10, 10, colours));
        fnd::NotificationCenter::defaultCenter()->addObserver(
            this, media::kMoviePlayerPlaybackDidFinishNotification, [this](const fnd::Notification&) { ++finishes; });
    }
    void TearDown() override { fnd::NotificationCenter::defaultCenter()->removeObserver(this); }

    // The colour in the middle of the player's view, as drawn.
    ui::Color shown(media::MoviePlayerController& player) {
        auto image = ui::Renderer::render(*player.view(), 1);
        return image->colorAt(int(player.view()->bounds().width() / 2), int(player.view()->bounds().height() / 2));
    }
};

TEST_F(MoviePlayerTest, PlaysThePicturesAtTheirTimesAndLoopsWithRepeatOne) {
    auto player = std::make_shared<media::MoviePlayerController>(clip);
    player->setRepeatMode(media::MovieRepeatMode::One);
    player->setScalingMode(media::MovieScalingMode::AspectFill);
    player->view()->setFrame({0, 0, 320, 480});
    player->play();
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Playing);
    EXPECT_NEAR(player->duration(), 1.0, 0.05);
    // Times from the start of play: 0.2 s is red, 0.7 s is blue, and 1.2 s is 0.2 s into the
    // second round, so red again.
    runFor(0.2);
    EXPECT_GT(shown(*player).r, 0.6);
    runFor(0.5);
    EXPECT_GT(shown(*player).b, 0.6);
    runFor(0.5);  // looped back into the red half
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Playing);
    EXPECT_GT(shown(*player).r, 0.6);
    EXPECT_EQ(finishes, 0);
    // Aspect fill: the 4:3 picture covers the whole portrait view.
    auto image = ui::Renderer::render(*player->view(), 1);
    // The 64 x 48 picture is scaled by 480 / 48 = 10 to 640 x 480, and 160 points are cut off on
    // each side. A corner pixel is therefore picture and not a border.
    EXPECT_GT(image->colorAt(2, 2).r, 0.6);
    player->stop();
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Stopped);
    // Two seconds outlast the clip, so a stopped player that went on to its end would show up in
    // the count.
    runFor(2);
    EXPECT_EQ(finishes, 0);
}

TEST_F(MoviePlayerTest, WithoutRepeatItEndsOnceAndPauseHoldsThePicture) {
    auto player = std::make_shared<media::MoviePlayerController>(clip);
    player->view()->setFrame({0, 0, 64, 48});
    player->play();
    runFor(0.3);
    player->pause();
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Paused);
    runFor(5);
    // Five seconds pass while paused, yet the position stays where it was: playback time does not
    // follow the clock during a pause.
    EXPECT_NEAR(player->currentPlaybackTime(), 0.3, 1e-6);
    EXPECT_GT(shown(*player).r, 0.6);
    player->play();
    // Resuming at 0.3 s leaves 0.7 s to play, so one more second carries it past the end.
    runFor(1.0);
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Stopped);
    EXPECT_EQ(finishes, 1);
}

TEST_F(MoviePlayerTest, ABadOrMissingFileIsAnErrorAndEndsAtOnce) {
    std::string junk = fnd::paths::join(env.root(), "junk.mp4");
    // The length is given because the text starts with zero bytes, which would end it at once. The
    // literal is split after \x18 because the f that follows would otherwise be read as another
    // hex digit.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(junk, std::string("\0\0\0\x18""ftypmp42 not a movie", 24)));
    for (const std::string& path : {junk, fnd::paths::join(env.root(), "missing.mp4"), std::string()}) {
        auto player = std::make_shared<media::MoviePlayerController>(path);
        player->play();
        EXPECT_TRUE(player->error()) << path;
        EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Stopped);
    }
    // Each of the three paths, the empty one included, posts a finish as well as setting an error,
    // and does so without the clock running.
    EXPECT_EQ(finishes, 3);
}

}  // namespace
