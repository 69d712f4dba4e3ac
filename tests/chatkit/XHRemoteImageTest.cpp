#include <gtest/gtest.h>

#include "app/chatkit/XHCacheManager.h"
#include "app/chatkit/XHMessageAvatorFactory.h"
#include "app/chatkit/XHRemoteImage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlSession.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/PictureServer.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testenv::isColour;

fnd::Data png(ui::Color colour) { return testenv::pngOf(colour); }

class XHRemoteImageTest : public testenv::Test {
protected:
    void SetUp() override {
        server.install();
        fnd::Settings::shared()->set("remote_image_max_bytes", "4000");
        placeholder = ui::Image::filled({8, 8}, 1, ui::Color::green());
    }
    void TearDown() override {
        server.release();
        runFor(1);
    }
    static std::string url(const char* path) { return testenv::PictureServer::url(path); }

    testenv::PictureServer server;
    ui::ImagePtr placeholder;
};

TEST_F(XHRemoteImageTest, LoadOutcomes) {
    XHCacheManager::manager()->storeData(png(ui::Color::blue()), url("/cached.png"), false);
    struct Case {
        const char* name;
        std::optional<std::string> url;
        int64_t state;
        std::optional<ui::Color> shown;  // nothing: the placeholder stays
        bool cached;                      // bytes on disk afterwards
        int requests;
    };
    const std::vector<Case> cases = {
        {"cached", url("/cached.png"), XHRemoteImage::kLoaded, ui::Color::blue(), true, 0},
        {"downloaded", url("/red.png"), XHRemoteImage::kLoaded, ui::Color::red(), true, 1},
        {"not 2xx", url("/gone.png"), XHRemoteImage::kFailed, std::nullopt, false, 1},
        {"not a picture", url("/text"), XHRemoteImage::kFailed, std::nullopt, false, 1},
        {"too long", url("/big.png"), XHRemoteImage::kFailed, std::nullopt, false, 1},
        {"server error", url("/nothing"), XHRemoteImage::kFailed, std::nullopt, false, 1},
        {"no URL", std::nullopt, XHRemoteImage::kFailed, std::nullopt, false, 0},
        {"a file URL", std::string("file:///etc/passwd"), XHRemoteImage::kFailed, std::nullopt, false, 0},
        {"another scheme", std::string("ftp://img.test/red.png"), XHRemoteImage::kFailed, std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests = 0;
        auto view = XHRemoteImage::indicatorImageView<ui::ImageView>();
        view->setFrame(ui::Rect(0, 0, 40, 40));
        std::atomic<int> calls{0};
        std::atomic<bool> onMain{false};
        ui::ImagePtr answered;
        fnd::MaybeError answeredError;
        XHRemoteImage::setImageWithURL(view, c.url, placeholder, true,
                                       [&](ui::ImagePtr image, std::optional<std::string>, fnd::MaybeError error) {
                                           answered = image;
                                           answeredError = error;
                                           if (fnd::RunLoop::main().isMainThread()) onMain = true;
                                           ++calls;
                                       });
        EXPECT_EQ(view->image(), placeholder);
        ASSERT_TRUE(runUntil([&] { return calls == 1; }));
        runFor(1);  // the main-thread work and the loading view's fade
        EXPECT_FALSE(onMain.load());
        EXPECT_EQ(XHRemoteImage::loadingState(view), c.state);
        if (c.shown) {
            EXPECT_TRUE(isColour(view->image(), *c.shown));
            EXPECT_TRUE(answered);
            EXPECT_FALSE(answeredError);
        } else {
            EXPECT_EQ(view->image(), placeholder);
            EXPECT_FALSE(answered);
            EXPECT_TRUE(answeredError);
        }
        EXPECT_EQ(XHRemoteImage::activityIndicatorView(view), nullptr);  // the spinner is gone
        EXPECT_EQ(XHRemoteImage::loadingView(view)->alpha(), 0);       // the loading view hidden
        EXPECT_EQ(server.requests.load(), c.requests);
        if (c.url) {
            EXPECT_EQ(XHCacheManager::manager()->existsDataForURL(*c.url), c.cached);
        }
    }
}

TEST_F(XHRemoteImageTest, AReusedViewIgnoresTheLateAnswerForItsOldURL) {
    auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40));
    std::atomic<int> oldCalls{0}, newCalls{0};
    XHRemoteImage::setImageWithURL(view, url("/slow.png"), placeholder, false,
                                   [&](ui::ImagePtr, std::optional<std::string>, fnd::MaybeError) { ++oldCalls; });
    XHRemoteImage::setImageWithURL(view, url("/blue.png"), placeholder, false,
                                   [&](ui::ImagePtr, std::optional<std::string>, fnd::MaybeError) { ++newCalls; });
    // The old download is still waiting; the new picture shows meanwhile.
    ASSERT_TRUE(runUntil([&] { return newCalls == 1 && isColour(view->image(), ui::Color::blue()); }));

    server.release();
    ASSERT_TRUE(runUntil([&] { return oldCalls == 1; }));
    runFor(1);
    EXPECT_TRUE(isColour(view->image(), ui::Color::blue()));
    EXPECT_EQ(XHRemoteImage::url(view), url("/blue.png"));
    EXPECT_EQ(XHRemoteImage::loadingState(view), XHRemoteImage::kLoaded);
    EXPECT_TRUE(XHCacheManager::manager()->existsDataForURL(url("/slow.png")));  // its bytes are still kept
}

TEST_F(XHRemoteImageTest, StatesOfURLsButtonsPlainViewsAndShapes) {
    auto plain = std::make_shared<ui::View>();
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kNoURL);
    XHRemoteImage::setUrl(plain, url("/red.png"));
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kURLSet);
    XHRemoteImage::setUrl(plain, std::nullopt);
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kNoURL);
    XHRemoteImage::setImageUrl(plain, url("/red.png"), true);
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kLoading);
    ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(plain) == XHRemoteImage::kLoaded; }));

    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 40, 40));
    XHRemoteImage::setImageWithURL(button, url("/red.png"), placeholder);
    EXPECT_EQ(button->imageForState(ui::ControlState::Normal), placeholder);
    ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(button) == XHRemoteImage::kLoaded; }));
    EXPECT_TRUE(isColour(button->imageForState(ui::ControlState::Normal), ui::Color::red()));

    auto round = XHRemoteImage::imageViewWithURL<ui::ImageView>(url("/blue.png"), false);
    EXPECT_EQ(XHRemoteImage::loadingState(round), XHRemoteImage::kURLSet);
    XHRemoteImage::setMessageAvatorType(round, XHMessageAvatorTypeCircle);
    XHRemoteImage::load(round);
    ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(round) == XHRemoteImage::kLoaded; }));
    ASSERT_TRUE(round->image());
    EXPECT_LT(round->image()->colorAt(0, 0).a, 0.05);  // the corner is cut away
    EXPECT_TRUE(isColour(round->image(), ui::Color::blue()));
}

}  // namespace
