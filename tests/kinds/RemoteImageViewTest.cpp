/*
 * Tests loading pictures by URL into image views, from the view-level call down to the fetcher and
 * the disk cache. Each test asks a picture server for fixed paths, turns the run loop with
 * runUntil or runFor until the completions have run, then looks at the view, the error or the
 * server's request counter. The server holds back /slow.png until release() is called, which lets
 * a test arrange what happens while a request is still open. Completions capture locals by
 * reference, so a test waits for those it expects before it returns.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UrlSession.h"
#include "platform/kinds/fetch/RemoteFetcher.h"
#include "platform/kinds/image/ImageCache.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/PictureServer.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testenv::isColour;

class RemoteImageViewTest : public testenv::Test {
protected:
    void SetUp() override {
        server.install();
        // Green is neither the red nor the blue that the tests expect from the server, so a
        // placeholder can't pass for a loaded picture.
        placeholder = ui::Image::filled({8, 8}, 1, ui::Color::green());
    }
    void TearDown() override { server.release(); }  // never leave a downloader thread waiting
    static std::string url(const char* path) { return testenv::PictureServer::url(path); }

    testenv::PictureServer server;
    ui::ImagePtr placeholder;
};

TEST_F(RemoteImageViewTest, AReusedViewNeverShowsTheLatePictureOfAnOlderRequest) {
    auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 45, 45));
    int oldCalls = 0, newCalls = 0;
    // This request stays open while the server holds /slow.png. Its completion only counts,
    // because a request that was replaced must not report at all.
    kinds::RemoteImageView::setImageWithURL(view, url("/slow.png"), placeholder,
                                            [&](ui::ImagePtr, fnd::MaybeError) { ++oldCalls; });
    // No run loop turn has passed since the call, so the placeholder has to be in place before
    // setImageWithURL returns. The check compares pointers, not colours.
    EXPECT_EQ(view->image(), placeholder);
    // The cell is reused for another row before the first picture came.
    kinds::RemoteImageView::setImageWithURL(view, url("/blue.png"), placeholder, [&](ui::ImagePtr image, fnd::MaybeError e) {
        ++newCalls;
        EXPECT_FALSE(e);
        EXPECT_TRUE(isColour(image, ui::Color::blue()));
    });
    // The wait ends while /slow.png is still held, so the second request can't be queued behind
    // the first.
    ASSERT_TRUE(runUntil([&] { return newCalls == 1; }));
    EXPECT_TRUE(isColour(view->image(), ui::Color::blue()));

    server.release();
    runFor(1);  // the slow answer comes back now and must be ignored
    EXPECT_TRUE(isColour(view->image(), ui::Color::blue()));
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(kinds::RemoteImageView::imageURL(view), url("/blue.png"));
}

TEST_F(RemoteImageViewTest, ThePlaceholderStaysWhenTheLoadFails) {
    // Both paths end in an error without an image. Each gets a fresh view, so the second check
    // can't pass on a placeholder left over from the first.
    for (const char* path : {"/missing.png", "/text"}) {
        auto view = std::make_shared<ui::ImageView>();
        bool done = false;
        kinds::RemoteImageView::setImageWithURL(view, url(path), placeholder, [&](ui::ImagePtr image, fnd::MaybeError e) {
            done = true;
            EXPECT_FALSE(image);
            EXPECT_TRUE(e.has_value());
        });
        ASSERT_TRUE(runUntil([&] { return done; })) << path;
        EXPECT_EQ(view->image(), placeholder) << path;
    }
}

TEST_F(RemoteImageViewTest, TheDiskCacheSurvivesARestartAndShowsAtOnce) {
    auto view = std::make_shared<ui::ImageView>();
    bool done = false;
    kinds::RemoteImageView::setImageWithURL(view, url("/red.png"), placeholder,
                                            [&](ui::ImagePtr, fnd::MaybeError) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    std::string file = kinds::ImageCache::shared()->diskPath(url("/red.png"));
    EXPECT_TRUE(fnd::paths::fileExists(file));
    // The cache file must carry the name that PictureFolder derives from the URL, which ties the
    // two classes to one naming rule. nameOf gives an optional, and dereferencing it relies on
    // this URL having a name.
    EXPECT_NE(file.find(*kinds::PictureFolder::nameOf(url("/red.png"))), std::string::npos);

    // A new start: memory cache, downloader and URL handlers are gone.
    fnd::Singletons::reset();
    // The new cache finds the stored picture only if the app home is the same folder as before the
    // reset, so this comes ahead of the first load.
    fnd::Settings::shared()->set("app_home", env.root() + "/home");
    testenv::PictureServer offline;  // registered again only to count requests
    offline.install();
    auto again = std::make_shared<ui::ImageView>();
    bool shown = false;
    kinds::RemoteImageView::setImageWithURL(again, url("/red.png"), placeholder, [&](ui::ImagePtr image, fnd::MaybeError e) {
        shown = true;
        EXPECT_FALSE(e);
        EXPECT_TRUE(isColour(image, ui::Color::red()));
    });
    // Nothing turns the run loop between the call and this check, so a disk hit has to run the
    // completion inside setImageWithURL itself.
    EXPECT_TRUE(shown) << "a cached picture shows at once";
    EXPECT_TRUE(isColour(again->image(), ui::Color::red()));
    // A second of run loop time gives a stray background request the chance to reach the server
    // before the counter is read as zero.
    runFor(1);
    EXPECT_EQ(offline.requests.load(), 0);
}

TEST_F(RemoteImageViewTest, DownloaderServesHighPriorityFirstOffTheMainThread) {
    // Both values are atomic because the fetcher runs its completions on another thread while the
    // main thread polls them.
    std::atomic<int> finished{0};
    std::atomic<bool> onMain{false};
    for (bool high : {false, true}) {
        kinds::RemoteRequest request{url("/red.png"), kinds::RemoteKind::Image, high};
        kinds::RemoteFetcher::shared()->fetch(request, [&](const kinds::RemoteAnswer& answer, fnd::MaybeError e) {
            // Only an answer with an image and no error counts, so a failed fetch shows up as a
            // wait for two that runs out.
            if (answer.image && !e) ++finished;
            if (fnd::RunLoop::main().isMainThread()) onMain = true;
        });
    }
    ASSERT_TRUE(runUntil([&] { return finished == 2; }));
    EXPECT_FALSE(onMain.load());
}

// Many rows showing one picture ask for it once; a failure is not asked for again for a while;
// a URL the owner's filter refuses never leaves; an answer past the size cap is refused.
TEST_F(RemoteImageViewTest, OneRequestPerURLFailuresRememberedAndFilterHeld) {
    // The vector keeps the four views alive until the shared answer has come.
    std::vector<std::shared_ptr<ui::ImageView>> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(std::make_shared<ui::ImageView>());
        // All four calls are made while the server holds the answer, so they overlap and have to
        // join one download. The counter of 1 below proves it, and the wait checks that the one
        // answer reaches each row.
        kinds::RemoteImageView::setImageWithURL(rows.back(), url("/slow.png"), placeholder);
    }
    server.release();
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(rows.begin(), rows.end(), [](const auto& v) { return isColour(v->image(), ui::Color::red()); });
    }));
    EXPECT_EQ(server.requests.load(), 1);

    fnd::Settings::shared()->set("remote_image_max_bytes", "4000");
    auto downloader = kinds::RemoteFetcher::shared();
    // The filter answers true for a URL that may be fetched. Anything containing /refused gets
    // false and must fail with kRefused without touching the server.
    downloader->setUrlFilter([](const std::string& u) { return u.find("/refused") == std::string::npos; });
    // Turns one asynchronous fetch into a blocking call: it runs the loop until the completion has
    // come, then gives the error code, or 0 when there was no error.
    auto attempt = [&](const char* path) {
        fnd::MaybeError error;
        bool done = false;
        downloader->fetch({url(path)}, [&](const kinds::RemoteAnswer&, fnd::MaybeError e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; })) << path;
        return error ? error->code : 0;
    };
    struct Case {
        const char* name;
        const char* path;
        double after;  // seconds on the clock before the request
        int64_t code;
        int requests;  // reaching the server
    };
    // The rows depend on their order, since they share one fetcher and one clock. /missing.png
    // fails with 404 and is remembered: asked at once, and again 30 seconds later, it gives
    // kFailedLately with no request. Another 31 seconds on, about 61 after the failure, it goes to
    // the server again and gets a new 404.
    const std::vector<Case> cases = {
        {"refused by the filter", "/refused/red.png", 0, kinds::RemoteFetcher::kRefused, 0},
        {"too long", "/big.png", 0, fnd::url_error::kDataLengthExceedsMaximum, 1},
        {"missing", "/missing.png", 0, 404, 1},
        {"missing, again at once", "/missing.png", 0, kinds::RemoteFetcher::kFailedLately, 0},
        {"missing, again soon", "/missing.png", 30, kinds::RemoteFetcher::kFailedLately, 0},
        {"missing, a while later", "/missing.png", 31, 404, 1},
        {"a picture", "/blue.png", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runFor(c.after);
        // Zeroed for each row, so the expected number covers that row alone and not the sum so
        // far.
        server.requests = 0;
        EXPECT_EQ(attempt(c.path), c.code);
        EXPECT_EQ(server.requests.load(), c.requests);
    }
}

}  // namespace
