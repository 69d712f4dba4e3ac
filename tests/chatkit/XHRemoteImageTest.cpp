/*
 * Drives the picture loader against a fake backend and checks what a view shows, which state it
 * reports, what is kept on disk and how many requests went out. A load puts up the placeholder,
 * looks in the disk cache, and asks the server if the URL lies in the backend's files folder and
 * did not fail a short while ago. Completions arrive off the main thread while views change on it,
 * so tests wait with runUntil() and keep shared results in atomics. A held picture, /slow.png,
 * lets a test line up several loads before server.release() answers them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/chatkit/XHCacheManager.h"
#include "app/chatkit/XHMessageAvatorFactory.h"
#include "app/chatkit/XHRemoteImage.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlSession.h"
#include "platform/kinds/image/ImageCache.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/control/ActivityIndicatorView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/PictureServer.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testenv::isColour;

fnd::Data png(ui::Color colour) { return testenv::pngOf(colour); }

// Pictures are served from the backend's files folder (the only place the loader fetches
// from); `outside` is another host that counts what reaches it.
class XHRemoteImageTest : public testenv::Test {
protected:
    void SetUp() override {
        // The loader's files folder has to be the one the fake server stands in for; otherwise the
        // loads below would be refused and the tests would fail for the wrong reason.
        ASSERT_EQ(CDFileUrls::filesPrefix(), std::string(kFiles) + "/");
        server.install();
        outside.install();
        // A low limit keeps the test pictures within bounds while /big.png goes over it.
        fnd::Settings::shared()->set("remote_image_max_bytes", "4000");
        // Green differs from the red and blue pictures served, so a placeholder cannot be mistaken
        // for a loaded one.
        placeholder = ui::Image::filled({8, 8}, 1, ui::Color::green());
    }
    void TearDown() override {
        // Answers still held are let go and given a second to finish, so a test that stopped early
        // leaves no load waiting behind it.
        server.release();
        outside.release();
        runFor(1);
    }
    static constexpr const char* kFiles = "https://backend.local/files";
    std::string url(const char* path) const { return server.at(path); }

    testenv::PictureServer server{kFiles};
    testenv::PictureServer outside;
    ui::ImagePtr placeholder;
};

TEST_F(XHRemoteImageTest, LoadOutcomes) {
    // Put on disk beforehand, so the first case has to show blue with no request at all.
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
        {"an outside host", outside.at("/red.png"), XHRemoteImage::kFailed, std::nullopt, false, 0},
        {"a host that starts like the backend", std::string("https://backend.local.img.test/files/red.png"),
         XHRemoteImage::kFailed, std::nullopt, false, 0},
        {"the backend but not its files", std::string("https://backend.local/red.png"), XHRemoteImage::kFailed,
         std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by all cases, so its counter starts again for each.
        server.requests = 0;
        auto view = XHRemoteImage::indicatorImageView<ui::ImageView>();
        view->setFrame(ui::Rect(0, 0, 40, 40));
        // Atomic because the completion writes them from another thread while this one polls.
        std::atomic<int> calls{0};
        std::atomic<bool> onMain{false};
        ui::ImagePtr answered;
        fnd::MaybeError answeredError;
        XHRemoteImage::setImageWithURL(view, c.url, placeholder, true,
                                       [&](ui::ImagePtr image, std::optional<std::string>, fnd::MaybeError error) {
                                           answered = image;
                                           answeredError = error;
                                           if (fnd::RunLoop::main().isMainThread()) onMain = true;
                                           // Raised last: once the test sees calls at 1, the
                                           // image, the error and the thread flag written before
                                           // it are complete and can be read without a lock.
                                           ++calls;
                                       });
        // Set before the call returns, even for a cached picture, so a view never waits empty.
        EXPECT_EQ(view->image(), placeholder);
        ASSERT_TRUE(runUntil([&] { return calls == 1; }));
        runFor(1);  // the main-thread work and the loading view's fade
        // The completion comes on a background thread; a caller that touches views in it has to go
        // over to the main thread first.
        EXPECT_FALSE(onMain.load());
        EXPECT_EQ(XHRemoteImage::loadingState(view), c.state);
        if (c.shown) {
            EXPECT_TRUE(isColour(view->image(), *c.shown));
            EXPECT_TRUE(answered);
            EXPECT_FALSE(answeredError);
        } else {
            // A failure leaves the placeholder in place and reports an error with no image, so a
            // completion can tell the outcomes apart by either one.
            EXPECT_EQ(view->image(), placeholder);
            EXPECT_FALSE(answered);
            EXPECT_TRUE(answeredError);
        }
        EXPECT_EQ(XHRemoteImage::activityIndicatorView(view), nullptr);  // the spinner is gone
        EXPECT_EQ(XHRemoteImage::loadingView(view)->alpha(), 0);       // the loading view hidden
        EXPECT_EQ(server.requests.load(), c.requests);
        // The case without a URL has no cache entry to look up.
        if (c.url) {
            EXPECT_EQ(XHCacheManager::manager()->existsDataForURL(*c.url), c.cached);
        }
    }
}

TEST_F(XHRemoteImageTest, AReusedViewIgnoresTheLateAnswerForItsOldURL) {
    auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40));
    std::atomic<int> oldCalls{0}, newCalls{0};
    // The server holds this answer until release(), which makes the older load finish after the
    // newer one.
    XHRemoteImage::setImageWithURL(view, url("/slow.png"), placeholder, false,
                                   [&](ui::ImagePtr, std::optional<std::string>, fnd::MaybeError) { ++oldCalls; });
    XHRemoteImage::setImageWithURL(view, url("/blue.png"), placeholder, false,
                                   [&](ui::ImagePtr, std::optional<std::string>, fnd::MaybeError) { ++newCalls; });
    // The old download is still waiting; the new picture shows meanwhile.
    ASSERT_TRUE(runUntil([&] { return newCalls == 1 && isColour(view->image(), ui::Color::blue()); }));

    server.release();
    // The old load's completion still runs; it is the view that must not take its picture.
    ASSERT_TRUE(runUntil([&] { return oldCalls == 1; }));
    runFor(1);
    EXPECT_TRUE(isColour(view->image(), ui::Color::blue()));
    EXPECT_EQ(XHRemoteImage::url(view), url("/blue.png"));
    EXPECT_EQ(XHRemoteImage::loadingState(view), XHRemoteImage::kLoaded);
    EXPECT_TRUE(XHCacheManager::manager()->existsDataForURL(url("/slow.png")));  // its bytes are still kept
}

TEST_F(XHRemoteImageTest, StatesOfURLsButtonsPlainViewsAndShapes) {
    // A view with no place for an image still goes through the same states, so the state follows
    // the load and not the kind of view.
    auto plain = std::make_shared<ui::View>();
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kNoURL);
    XHRemoteImage::setUrl(plain, url("/red.png"));
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kURLSet);
    XHRemoteImage::setUrl(plain, std::nullopt);
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kNoURL);
    // With true the load starts at once, unlike setUrl() above, which stops at kURLSet.
    XHRemoteImage::setImageUrl(plain, url("/red.png"), true);
    EXPECT_EQ(XHRemoteImage::loadingState(plain), XHRemoteImage::kLoading);
    ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(plain) == XHRemoteImage::kLoaded; }));

    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 40, 40));
    // A button gets the placeholder, and later the picture, as its image for the normal state.
    XHRemoteImage::setImageWithURL(button, url("/red.png"), placeholder);
    EXPECT_EQ(button->imageForState(ui::ControlState::Normal), placeholder);
    ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(button) == XHRemoteImage::kLoaded; }));
    EXPECT_TRUE(isColour(button->imageForState(ui::ControlState::Normal), ui::Color::red()));

    // false leaves the URL waiting, which gives time to choose a shape; load() then fetches the
    // picture and cuts it.
    auto round = XHRemoteImage::imageViewWithURL<ui::ImageView>(url("/blue.png"), false);
    EXPECT_EQ(XHRemoteImage::loadingState(round), XHRemoteImage::kURLSet);
    XHRemoteImage::setMessageAvatorType(round, XHMessageAvatorTypeCircle);
    XHRemoteImage::load(round);
    ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(round) == XHRemoteImage::kLoaded; }));
    ASSERT_TRUE(round->image());
    // The corner pixel of a circle cut from a square lies outside the circle, so its alpha has to
    // be almost 0 while the middle stays blue.
    EXPECT_LT(round->image()->colorAt(0, 0).a, 0.05);  // the corner is cut away
    EXPECT_TRUE(isColour(round->image(), ui::Color::blue()));
}

// However many rows show one URL, it is asked for once at a time; a URL that failed is not
// asked for again until a while has passed on the clock, so scrolling never refetches it.
TEST_F(XHRemoteImageTest, OneRequestPerURLAndFailuresAreRemembered) {
    std::vector<std::shared_ptr<ui::ImageView>> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40)));
        XHRemoteImage::setImageWithURL(rows.back(), url("/slow.png"), placeholder);
    }
    // The cache queue takes loads in order: once a later one is answered, all five wait.
    std::atomic<bool> later{false};
    // This view is not kept; the load serves as a marker whose completion tells that the five
    // before it have been taken up.
    XHRemoteImage::setImageWithURL(std::make_shared<ui::ImageView>(), url("/blue.png"), placeholder, false,
                                   [&](ui::ImagePtr, std::optional<std::string>, fnd::MaybeError) { later = true; });
    ASSERT_TRUE(runUntil([&] { return later.load(); }));
    // The marker is answered while the rows still wait, so a held download does not block other
    // URLs.
    EXPECT_FALSE(isColour(rows.front()->image(), ui::Color::red()));
    server.release();
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(rows.begin(), rows.end(), [](const auto& v) { return isColour(v->image(), ui::Color::red()); });
    }));
    EXPECT_EQ(server.requests.load(), 2) << "one for the five rows, one for the later picture";

    struct Case {
        const char* name;
        double after;  // seconds on the clock since the first failure
        int requests;  // in all, the first load's included
    };
    // With failures remembered for 60 seconds, a second try after 0 or 30 adds no request, and one
    // after 61 does, making 2 with the first.
    for (const Case& c : {Case{"again at once", 0, 1}, Case{"again soon", 30, 1}, Case{"again a while later", 61, 2}}) {
        SCOPED_TRACE(c.name);
        server.requests = 0;
        XHCacheManager::manager()->removeCacheForURL(url("/gone.png"));
        fnd::Settings::shared()->set("remote_fetch_failure_seconds", "60");
        auto first = std::make_shared<ui::ImageView>();
        XHRemoteImage::setImageWithURL(first, url("/gone.png"), placeholder);
        ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(first) == XHRemoteImage::kFailed; }));
        runFor(c.after);
        auto again = std::make_shared<ui::ImageView>();
        XHRemoteImage::setImageWithURL(again, url("/gone.png"), placeholder);
        // A remembered failure ends in kFailed like a real one, so the view does not stay in the
        // loading state.
        ASSERT_TRUE(runUntil([&] { return XHRemoteImage::loadingState(again) == XHRemoteImage::kFailed; }));
        EXPECT_EQ(again->image(), placeholder);
        EXPECT_EQ(server.requests.load(), c.requests);
        // Longer than the 60 seconds set above, so this case's failure, and that of its second
        // try, are forgotten.
        runFor(61);  // the next case starts with nothing remembered
    }
    EXPECT_EQ(outside.requests.load(), 0);
}

// A picture is kept on disk once, in the kit's cache folder, whichever of its users fetched it:
// the kit's views, the platform's image views, the fetcher's own callers.
TEST_F(XHRemoteImageTest, AReceivedPictureIsKeptOnDiskOnce) {
    // Compares contents rather than names, so a second copy anywhere under the caches folder is
    // found whatever it is called. The walk stops quietly on an error.
    auto filesHolding = [](const fnd::Data& bytes) {
        int count = 0;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(fnd::paths::caches(), error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file() && fnd::paths::readFile(it->path().string()) == bytes) ++count;
        return count;
    };
    auto kitView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40));
    std::atomic<bool> loaded{false};
    // Red comes in through the kit's own loader and blue through the platform's; both have to end
    // up in the same cache.
    XHRemoteImage::setImageWithURL(kitView, url("/red.png"), placeholder, false,
                                   [&](ui::ImagePtr, std::optional<std::string>, fnd::MaybeError) { loaded = true; });
    ASSERT_TRUE(runUntil([&] { return loaded.load(); }));
    auto platformView = std::make_shared<ui::ImageView>();
    kinds::RemoteImageView::setImageWithURL(platformView, url("/blue.png"));
    ASSERT_TRUE(runUntil([&] { return isColour(platformView->image(), ui::Color::blue()); }));
    runFor(1);  // anything written after the answers

    EXPECT_EQ(filesHolding(png(ui::Color::red())), 1);
    EXPECT_EQ(filesHolding(png(ui::Color::blue())), 1);
    auto cache = XHCacheManager::manager();
    EXPECT_TRUE(cache->existsDataForURL(url("/red.png")));
    EXPECT_TRUE(cache->existsDataForURL(url("/blue.png")));
    // The size is the sum of the two pictures, so the cache holds no bytes beyond them.
    EXPECT_EQ(cache->diskSize(), png(ui::Color::red()).size() + png(ui::Color::blue()).size());
    // Known to the kit, the platform's loader shows it from there without asking again.
    server.requests = 0;
    // With the memory cache emptied, the platform's loader cannot answer from there, and the 0
    // requests below prove that the picture came from disk.
    kinds::ImageCache::shared()->clearMemory();
    auto again = std::make_shared<ui::ImageView>();
    kinds::RemoteImageView::setImageWithURL(again, url("/red.png"));
    ASSERT_TRUE(runUntil([&] { return isColour(again->image(), ui::Color::red()); }));
    EXPECT_EQ(server.requests.load(), 0);
}

}  // namespace
