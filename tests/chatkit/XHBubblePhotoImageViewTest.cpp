/*
 * Renders photo bubbles off screen and samples their pixels, then runs downloads against a stub
 * handler to see which picture and spinner state the view ends with. The fixture answers requests
 * under one base URL, and one path there blocks on a condition variable until the test releases
 * it, so a test decides when an outdated download finishes. The mutex, the condition variable and
 * the flag are shared between the handler and the test. The last test needs no downloads: it
 * checks the voice animation frames and that video covers come back null when there is no file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

#include "app/chatkit/XHBubblePhotoImageView.h"
#include "app/chatkit/XHMessageVideoConverPhotoFactory.h"
#include "app/chatkit/XHMessageVoiceFactory.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Pictures are served from the backend's files folder, the only place the loader fetches from.
constexpr const char* kBase = "https://backend.local/files";

class XHBubblePhotoImageViewTest : public testenv::Test {
protected:
    void SetUp() override {
        fnd::UrlSession::shared()->registerHandler(kBase, [this](const fnd::UrlRequest& r) {
            fnd::UrlResponse response;
            response.status = 200;
            std::string path = r.url.substr(std::string(kBase).size());
            if (path == "/slow.png") {
                std::unique_lock lock(mutex);
                // Blocks whichever thread runs the handler, so that must not be the test's own
                // thread, which has to go on and call release(). Once the flag is set the
                // predicate holds at once and later requests pass straight through.
                wake.wait(lock, [this] { return released; });
                response.body = *ui::Image::filled({30, 30}, 1, ui::Color::red())->pngData();
            } else if (path == "/blue.png") {
                response.body = *ui::Image::filled({30, 30}, 1, ui::Color::blue())->pngData();
            } else {
                // The failing case is a complete response with status 404 and no error object, so
                // the view has to treat the status alone as a failure.
                response.status = 404;
            }
            return std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError>{std::move(response), std::nullopt};
        });
    }
    // Frees a handler that may still be waiting, then gives pending callbacks a second to finish
    // while the mutex and condition variable they use still exist.
    void TearDown() override {
        release();
        runFor(1);
    }
    void release() {
        // The flag changes under the lock, so a waiter cannot check it, miss the notification and
        // then sleep for good.
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
    static std::string url(const char* path) { return std::string(kBase) + path; }

    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex. It is never set back to false; each test starts held because googletest
    // builds a new fixture object for it.
    bool released = false;
};

// Takes a place in points and turns it into a pixel by the image's scale, cutting off the
// fraction: 8.7 at scale 2 is 17.4, so pixel 17.
ui::Color at(const ui::ImagePtr& image, double x, double y) {
    return image->colorAt(static_cast<int>(x * image->scale()), static_cast<int>(y * image->scale()));
}

TEST_F(XHBubblePhotoImageViewTest, PictureIsCutToABubblePointingToTheSender) {
    for (int64_t side : {0, 1}) {
        SCOPED_TRACE(side);
        auto view = std::make_shared<XHBubblePhotoImageView>(ui::Rect(0, 0, 120, 130));
        view->configureMessagePhoto(ui::Image::filled({120, 130}, 2, ui::Color::red()), std::nullopt, std::nullopt, side);
        EXPECT_FALSE(view->activityIndicatorView()->isAnimating());  // no URL: drawn at once
        auto image = ui::Renderer::render(*view, 2);
        if (const char* dir = std::getenv("CHATKIT_SHOTS")) image->writePNG(std::string(dir) + "/photo" + std::to_string(side) + ".png");
        auto visible = [&](double x, double y) { return at(image, x, y).a > 0.9 && at(image, x, y).r > 0.9; };
        // Looks at alpha alone, since the colour of a nearly transparent pixel says nothing.
        auto cutAway = [&](double x, double y) { return at(image, x, y).a < 0.5; };
        EXPECT_TRUE(visible(60, 60));
        EXPECT_TRUE(visible(12, 12));
        EXPECT_TRUE(visible(108, 119));
        EXPECT_TRUE(cutAway(60, 3));     // top band
        EXPECT_TRUE(cutAway(60, 126.5));  // bottom band
        EXPECT_TRUE(cutAway(8.7, 8.7));   // a rounded corner
        // Mirrors the checks for both sides. Side 0 has its pointer at the right, so 4.5 inward
        // from the edge is x = 115.5; side 1 has it at the left, at x = 4.5. The last check swaps
        // the two.
        double outer = side == 0 ? 120 : 0, inward = side == 0 ? -1 : 1;
        EXPECT_TRUE(visible(outer + inward * 4.5, 26));   // the pointer
        EXPECT_TRUE(cutAway(outer + inward * 1.2, 26));   // its tip stops about 2 short of the edge
        EXPECT_TRUE(cutAway(outer + inward * 4.5, 45));   // the band beside it
        EXPECT_TRUE(cutAway(120 - outer - inward * 4.5, 26));  // no pointer on the other side
    }
}

TEST_F(XHBubblePhotoImageViewTest, NewestDownloadShowsAFailureStopsTheSpinner) {
    auto view = std::make_shared<XHBubblePhotoImageView>(ui::Rect(0, 0, 120, 120));
    // The red picture is requested first and held back, so it is still under way when the blue one
    // replaces it.
    view->configureMessagePhoto(nullptr, url("/slow.png"), std::nullopt, 0);
    EXPECT_TRUE(view->activityIndicatorView()->isAnimating());
    view->configureMessagePhoto(nullptr, url("/blue.png"), std::nullopt, 0);
    ASSERT_TRUE(runUntil([&] { return view->messagePhoto() != nullptr; }));
    EXPECT_LT(view->messagePhoto()->colorAt(10, 10).r, 0.1);
    // The served picture is 30 by 30; what the view keeps has been brought to its own size.
    EXPECT_EQ(view->messagePhoto()->size(), (ui::Size{120, 120}));
    EXPECT_FALSE(view->activityIndicatorView()->isAnimating());
    release();
    runFor(1);
    EXPECT_LT(view->messagePhoto()->colorAt(10, 10).r, 0.1);  // the old picture never shows

    auto kept = view->messagePhoto();
    view->configureMessagePhoto(kept, url("/missing.png"), std::nullopt, 0);
    EXPECT_TRUE(view->activityIndicatorView()->isAnimating());
    runFor(2);
    // Compares pointers: a failed download must leave the very same picture object in place, not
    // an equal copy.
    EXPECT_EQ(view->messagePhoto(), kept);
    EXPECT_FALSE(view->activityIndicatorView()->isAnimating());

    // With no picture before, a failure shows the placeholder: the bubble reads as failed.
    for (const std::string& bad : {url("/missing.png"), std::string("https://photos.test/blue.png")}) {
        SCOPED_TRACE(bad);
        auto empty = std::make_shared<XHBubblePhotoImageView>(ui::Rect(0, 0, 120, 120));
        empty->configureMessagePhoto(nullptr, bad, std::nullopt, 1);
        ASSERT_TRUE(runUntil([&] { return empty->messagePhoto() != nullptr; }));
        // One address gets the handler's 404 and the other lies outside kBase; both must end in
        // the same placeholder.
        EXPECT_EQ(empty->messagePhoto(), ui::Image::named(XHBubblePhotoImageView::kFailedPicture));
        EXPECT_FALSE(empty->activityIndicatorView()->isAnimating());
    }

    // A picture that arrives before the view has a size shows once it gets one.
    auto later = std::make_shared<XHBubblePhotoImageView>();
    later->configureMessagePhoto(nullptr, url("/blue.png"), std::nullopt, 1);
    runFor(2);
    EXPECT_EQ(later->messagePhoto(), nullptr);
    later->setFrame(ui::Rect(0, 0, 60, 60));
    // Checked straight after setFrame without letting time run, so the frame change itself must
    // produce the picture from what was already fetched.
    ASSERT_TRUE(later->messagePhoto());
    EXPECT_EQ(later->messagePhoto()->size(), (ui::Size{60, 60}));
}

TEST_F(XHBubblePhotoImageViewTest, SpeakerFramesAndVideoCovers) {
    auto own = XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(0);
    auto received = XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(1);
    // A type other than 0 and 1 still gives a view, but one without frames or a still picture.
    auto other = XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(5);
    EXPECT_EQ(own->frame(), ui::Rect(0, 0, 20, 20));
    EXPECT_EQ(own->animationImages().size(), 4u);
    // Index 2 has the suffix 002, so the frame names count from 000.
    EXPECT_EQ(received->animationImages()[2], ui::Image::named("ReceiverVoiceNodePlaying002"));
    EXPECT_EQ(received->image(), ui::Image::named("ReceiverVoiceNodePlaying"));
    EXPECT_EQ(own->animationDuration(), 1.0);
    EXPECT_FALSE(own->isAnimating());
    EXPECT_TRUE(other->animationImages().empty());
    EXPECT_EQ(other->image(), nullptr);

    EXPECT_EQ(XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(std::nullopt), nullptr);
    EXPECT_EQ(XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(env.root() + "/missing.mp4"), nullptr);
}

}  // namespace
