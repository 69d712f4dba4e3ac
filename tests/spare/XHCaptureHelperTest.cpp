/*
 * Feeds a synthetic two-colour camera picture through the capture helper and checks what comes out
 * at the far end: sample buffers on the helper's queue, a preview layer in the view, and an image
 * rebuilt from a buffer. The fixture installs the camera source before a test body runs, and a
 * test that needs another device state changes the shared camera, screen or capture device before
 * it calls init. Frames arrive on the capture queue while the test thread waits, so what the frame
 * block writes in the first test is guarded by a mutex or is atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/spare/XHCaptureHelper.h"
#include "app/spare/XHVideoOutputSampleBufferFactory.h"
#include "platform/media/photos/Camera.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/view/View.h"
#include "tests/support/TestEnvironment.h"

namespace {

class XHCaptureHelperTest : public testenv::Test {
protected:
    void SetUp() override {
        // A 4×2 picture: left half red, right half blue.
        media::Camera::shared()->setSource([] {
            return ui::Image::draw({4, 2}, 1, [](ui::GraphicsContext& c) {
                c.setFillColor(ui::Color::red());
                c.fillRect(ui::Rect(0, 0, 2, 2));
                c.setFillColor(ui::Color::blue());
                c.fillRect(ui::Rect(2, 0, 2, 2));
            }, true);
        });
    }
};

TEST_F(XHCaptureHelperTest, FramesReachTheBlockOnItsQueueThePreviewShowsThem) {
    auto helper = XHCaptureHelper::init();
    EXPECT_EQ(helper->captureSessionQueue()->label(), "com.TERAVO.captureSessionQueue");
    std::mutex mutex;
    std::vector<media::SampleBufferPtr> frames;
    std::atomic<bool> onQueue{true};
    // The block is set before the capture is shown, so early frames are counted too. It records a
    // wrong queue in a flag instead of asserting, and the test thread judges the flag later.
    helper->setDidOutputSampleBufferHandle([&, queue = helper->captureSessionQueue()](const media::SampleBufferPtr& f) {
        if (!queue->isCurrent()) onQueue = false;
        std::lock_guard lock(mutex);
        frames.push_back(f);
    });
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 40, 20));
    helper->showCaptureOnView(view);
    ASSERT_TRUE(runUntil([&] { return !view->layer().sublayers().empty(); }, 5));
    EXPECT_EQ(view->layer().sublayers().front()->frame(), view->bounds());
    EXPECT_EQ(helper->captureVideoPreviewLayer()->videoGravity(), media::kLayerVideoGravityResizeAspectFill);
    runFor(0.5);
    // Held to the end of the test: the block waits here if another frame comes, so frames.back()
    // stays the same buffer through the checks below.
    std::lock_guard lock(mutex);
    // Ten frames in half a second means a rate of at least 20 frames a second.
    EXPECT_GE(frames.size(), 10u);
    EXPECT_TRUE(onQueue);
    EXPECT_TRUE(helper->captureSession()->isRunning());

    auto picture = XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(frames.back());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 4);
    EXPECT_EQ(picture->pixelHeight(), 2);
    // Columns 0 and 1 are red, 2 and 3 blue, so x = 0 and x = 3 lie at the outer edges. Swapped
    // red and blue channels would give left.b = 1 and fail here.
    ui::Color left = picture->colorAt(0, 1), right = picture->colorAt(3, 0);
    EXPECT_NEAR(left.r, 1, 0.01);
    EXPECT_NEAR(left.b, 0, 0.01);
    EXPECT_NEAR(left.a, 1, 0.01);
    EXPECT_NEAR(right.b, 1, 0.01);
    EXPECT_EQ(frames.back()->imageBuffer->lockCount(), 0);
}

TEST_F(XHCaptureHelperTest, PresetFollowsScreenScaleAndDeviceSupport) {
    struct Case {
        double scale;
        bool deviceHasIFrame;
        const char* preset;
    };
    // The iFrame preset needs both a scale of 2 and a device that supports it; taking away either
    // one must fall back to Medium.
    for (Case c : {Case{2, true, media::kCaptureSessionPresetiFrame960x540},
                   Case{1, true, media::kCaptureSessionPresetMedium},
                   Case{2, false, media::kCaptureSessionPresetMedium}}) {
        ui::Screen::mainScreen()->setScale(c.scale);
        if (c.deviceHasIFrame)
            media::CaptureDevice::setSupportedPresets(std::nullopt);
        else
            media::CaptureDevice::setSupportedPresets(std::set<std::string>{media::kCaptureSessionPresetMedium});
        auto helper = XHCaptureHelper::init();
        EXPECT_EQ(helper->captureSession()->sessionPreset(), c.preset) << c.scale << " " << c.deviceHasIFrame;
        EXPECT_TRUE(helper->captureOutput()->alwaysDiscardsLateVideoFrames());
        EXPECT_EQ(helper->captureOutput()->pixelFormatType(), media::kPixelFormatType_32BGRA);
    }
}

TEST_F(XHCaptureHelperTest, WithoutACameraThereIsNoInputAndNoFrame) {
    media::Camera::shared()->setSource(nullptr);
    auto helper = XHCaptureHelper::init();
    // A plain int is enough, because the block must not run at all in this test.
    int frames = 0;
    helper->setDidOutputSampleBufferHandle([&](const media::SampleBufferPtr&) { ++frames; });
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 40, 20));
    helper->showCaptureOnView(view);
    runFor(0.5);
    EXPECT_FALSE(helper->captureInput());
    EXPECT_EQ(frames, 0);
}

TEST_F(XHCaptureHelperTest, AFrameWithoutPixelsGivesNoPicture) {
    EXPECT_FALSE(XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(nullptr));
    auto empty = std::make_shared<media::SampleBuffer>();
    EXPECT_FALSE(XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(empty));
    // Four 32-bit pixels need 16 bytes a row, but this buffer has 8 a row and 16 in all for two
    // rows. Reading it as a full picture would run past its end, so no picture may come back, and
    // the refusal must leave the buffer unlocked.
    auto shortRows = std::make_shared<media::SampleBuffer>(
        media::SampleBuffer{std::make_shared<media::PixelBuffer>(4, 2, 8, std::vector<uint8_t>(16)), 0});
    EXPECT_FALSE(XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(shortRows));
    EXPECT_EQ(shortRows->imageBuffer->lockCount(), 0);
}

}  // namespace
