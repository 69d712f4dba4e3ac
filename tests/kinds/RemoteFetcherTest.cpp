// The one remote fetcher's promises on in-process URLs: caps per kind and what their settings
// mean, failures remembered per URL and kind, pictures kept so that each is fetched once, the
// owner's filter, one request for many waiters, and a cancelled request answered off the
// caller's stack. The real network (time limit, a line that darkens or resets) is tried in
// tests/chatscreens/room/RemoteFetchLineTest.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/foundation/Settings.h"
#include "platform/foundation/UrlSession.h"
#include "platform/kinds/fetch/FetchLimits.h"
#include "platform/kinds/fetch/RemoteFetcher.h"
#include "platform/kinds/image/ImageCache.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/PictureServer.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kinds::RemoteFetcher;
using kinds::RemoteKind;
using testenv::isColour;

struct Outcome {
    int64_t code = 0;  // 0: an answer
    kinds::RemoteAnswer answer;
};

class RemoteFetcherTest : public testenv::Test {
protected:
    void SetUp() override { server.install(); }
    void TearDown() override { server.release(); }
    static std::string url(const char* path) { return testenv::PictureServer::url(path); }

    Outcome attempt(kinds::RemoteRequest request) {
        Outcome outcome;
        std::atomic<bool> done{false};
        RemoteFetcher::shared()->fetch(std::move(request), [&](const kinds::RemoteAnswer& answer, fnd::MaybeError e) {
            outcome.code = e ? e->code : 0;
            outcome.answer = answer;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done.load(); }));
        return outcome;
    }

    testenv::PictureServer server;
};

// Each kind has its cap; a cap that is no usable number (0 included) is the default, never a
// cap of one byte or none at all.
TEST_F(RemoteFetcherTest, CapsPerKindAndWhatTheirSettingsMean) {
    fnd::Settings::shared()->set("remote_fetch_failure_seconds", "0");
    struct Case {
        const char* name;
        const char* imageCap;
        const char* voiceCap;
        RemoteKind kind;
        int64_t code;
    };
    // /big.png is a picture of a little over 5000 bytes.
    const std::vector<Case> cases = {
        {"a picture within its cap", "6000", "10", RemoteKind::Image, 0},
        {"a picture past its cap", "4000", "10000000", RemoteKind::Image, fnd::url_error::kDataLengthExceedsMaximum},
        {"a voice within its cap", "10", "6000", RemoteKind::Voice, 0},
        {"a voice past its cap", "10000000", "4000", RemoteKind::Voice, fnd::url_error::kDataLengthExceedsMaximum},
        {"0 is the default", "0", "0", RemoteKind::Image, 0},
        {"0 is the default for voices too", "0", "0", RemoteKind::Voice, 0},
        {"a negative number is the default", "-1", "-1", RemoteKind::Image, 0},
        {"no number is the default", "many", "many", RemoteKind::Image, 0},
        {"not a number is the default", "nan", "nan", RemoteKind::Voice, 0},
        {"less than a byte is the default", "0.5", "0.5", RemoteKind::Image, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::Settings::shared()->set("remote_image_max_bytes", c.imageCap);
        fnd::Settings::shared()->set("remote_voice_max_bytes", c.voiceCap);
        kinds::ImageCache::shared()->clearDisk();  // every case asks the server
        server.requests = 0;
        auto outcome = attempt({url("/big.png"), c.kind});
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(server.requests.load(), 1);
        EXPECT_EQ(outcome.answer.bytes.empty(), c.code != 0);
        EXPECT_EQ(outcome.answer.image != nullptr, c.code == 0 && c.kind == RemoteKind::Image);
    }
    fnd::Settings::shared()->set("remote_image_max_bytes", "0");
    EXPECT_EQ(kinds::FetchLimits::maxBytes(RemoteKind::Image), 10u * 1024 * 1024);
    fnd::Settings::shared()->set("remote_voice_max_bytes", "1e300");
    EXPECT_GT(kinds::FetchLimits::maxBytes(RemoteKind::Voice), 10u * 1024 * 1024);
}

// A URL that failed fails at once for a while (per kind), unless the request is a retry; an
// answer that is not what its kind needs is a failure too.
TEST_F(RemoteFetcherTest, FailuresAreRememberedPerKindAndARetryAsksAtOnce) {
    fnd::Settings::shared()->set("remote_fetch_failure_seconds", "60");
    struct Case {
        const char* name;
        const char* path;
        RemoteKind kind;
        bool retry;
        double after;  // seconds on the clock before the request
        int64_t code;
        int requests;
    };
    const std::vector<Case> cases = {
        {"missing", "/missing.png", RemoteKind::Image, false, 0, 404, 1},
        {"missing, again", "/missing.png", RemoteKind::Image, false, 0, RemoteFetcher::kFailedLately, 0},
        {"the same URL as a voice is asked", "/missing.png", RemoteKind::Voice, false, 0, 404, 1},
        {"a retry asks at once", "/missing.png", RemoteKind::Image, true, 10, 404, 1},
        {"remembered from the retry", "/missing.png", RemoteKind::Image, false, 59, RemoteFetcher::kFailedLately, 0},
        {"a while after the retry", "/missing.png", RemoteKind::Image, false, 1, 404, 1},
        {"text is no picture", "/text", RemoteKind::Image, false, 0, RemoteFetcher::kNotAnImage, 1},
        {"text is no picture, again", "/text", RemoteKind::Image, false, 0, RemoteFetcher::kFailedLately, 0},
        {"but a voice file may be anything", "/text", RemoteKind::Voice, false, 0, 0, 1},
        {"a 404 with a picture body", "/gone.png", RemoteKind::Image, false, 0, 404, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runFor(c.after);
        server.requests = 0;
        kinds::RemoteRequest request{url(c.path), c.kind};
        request.retryFailed = c.retry;
        EXPECT_EQ(attempt(request).code, c.code);
        EXPECT_EQ(server.requests.load(), c.requests);
    }
    fnd::Settings::shared()->set("remote_fetch_failure_seconds", "0");
    server.requests = 0;
    EXPECT_EQ(attempt({url("/missing.png")}).code, 404) << "with no memory every request is asked";
    EXPECT_EQ(server.requests.load(), 1);
}

// A fetched picture is kept on disk before anyone gets it: whoever asks for it next is answered
// from there, until a refresh or until the disk is cleared. Voices are not kept.
TEST_F(RemoteFetcherTest, APictureIsFetchedOnceWhoeverAsks) {
    struct Case {
        const char* name;
        RemoteKind kind;
        bool refresh;
        bool clearMemory;
        bool clearDisk;
        int requests;
    };
    const std::vector<Case> cases = {
        {"first", RemoteKind::Image, false, false, false, 1},
        {"again", RemoteKind::Image, false, false, false, 0},
        {"again, with the memory cleared", RemoteKind::Image, false, true, false, 0},
        {"a refresh", RemoteKind::Image, true, false, false, 1},
        {"a voice", RemoteKind::Voice, false, false, false, 1},
        {"a voice, again", RemoteKind::Voice, false, false, false, 1},
        {"a picture, with the disk cleared", RemoteKind::Image, false, true, true, 1},
    };
    const fnd::Data red = testenv::pngOf(ui::Color::red());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clearMemory) kinds::ImageCache::shared()->clearMemory();
        if (c.clearDisk) kinds::ImageCache::shared()->clearDisk();
        server.requests = 0;
        kinds::RemoteRequest request{url("/red.png"), c.kind};
        request.refreshCached = c.refresh;
        auto outcome = attempt(request);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.answer.bytes, red);
        if (c.kind == RemoteKind::Image) {
            EXPECT_TRUE(isColour(outcome.answer.image, ui::Color::red()));
        }
        EXPECT_EQ(server.requests.load(), c.requests);
    }
}

// The owner's filter holds for every form of request, and a kept picture of a URL it refuses
// is not handed out either.
TEST_F(RemoteFetcherTest, TheFilterHoldsForEveryFormOfRequest) {
    ASSERT_EQ(attempt({url("/blue.png")}).code, 0);  // kept before the filter came
    auto fetcher = RemoteFetcher::shared();
    fetcher->setUrlFilter([](const std::string& u) { return u.rfind(std::string(testenv::PictureServer::kBase) + "/red", 0) == 0; });
    struct Case {
        const char* name;
        std::string url;
        RemoteKind kind;
        bool retry;
        bool refresh;
    };
    const std::vector<Case> cases = {
        {"another path", url("/blue.png"), RemoteKind::Image, false, false},
        {"as a retry", url("/blue.png"), RemoteKind::Image, true, false},
        {"as a refresh", url("/blue.png"), RemoteKind::Image, false, true},
        {"as a voice", url("/blue.png"), RemoteKind::Voice, true, true},
        {"empty", "", RemoteKind::Image, false, false},
        {"a file", "file:///etc/passwd", RemoteKind::Voice, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests = 0;
        kinds::RemoteRequest request{c.url, c.kind};
        request.retryFailed = c.retry;
        request.refreshCached = c.refresh;
        auto outcome = attempt(request);
        EXPECT_EQ(outcome.code, RemoteFetcher::kRefused);
        EXPECT_TRUE(outcome.answer.bytes.empty());
        EXPECT_EQ(server.requests.load(), 0);
        EXPECT_FALSE(fetcher->allows(c.url));
    }
    EXPECT_EQ(attempt({url("/red.png")}).code, 0);
    EXPECT_EQ(server.requests.load(), 1);
}

// However many wait for one URL, from the fetcher or through image views, one request goes out
// and each gets the answer; one that cancelled meanwhile hears nothing.
TEST_F(RemoteFetcherTest, ManyWaitersOneRequest) {
    auto fetcher = RemoteFetcher::shared();
    std::vector<std::atomic<int>> calls(4);
    std::atomic<int> red{0};
    std::vector<uint64_t> ids;
    for (int i = 0; i < 4; ++i) {
        ids.push_back(fetcher->fetch({url("/slow.png"), RemoteKind::Image, i == 3}, [&, i](const kinds::RemoteAnswer& a, fnd::MaybeError e) {
            ++calls[static_cast<size_t>(i)];
            if (!e && isColour(a.image, ui::Color::red())) ++red;
        }));
    }
    std::vector<std::shared_ptr<ui::ImageView>> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(std::make_shared<ui::ImageView>());
        kinds::RemoteImageView::setImageWithURL(rows.back(), url("/slow.png"));
    }
    ASSERT_TRUE(runUntil([&] { return server.requests.load() == 1; }));  // on its way
    fetcher->cancel(ids[1]);
    server.release();
    ASSERT_TRUE(runUntil([&] {
        return red == 3 && std::all_of(rows.begin(), rows.end(), [](const auto& v) { return isColour(v->image(), ui::Color::red()); });
    }));
    runFor(1);
    EXPECT_EQ(server.requests.load(), 1);
    EXPECT_EQ(calls[0].load(), 1);
    EXPECT_EQ(calls[1].load(), 0);
    EXPECT_EQ(calls[2].load(), 1);
    EXPECT_EQ(calls[3].load(), 1);
}

// A request still in line that is cancelled hears so later, from another thread: never inside
// cancel(), where its caller may hold what the completion takes.
TEST_F(RemoteFetcherTest, ACancelledWaitingRequestHearsSoLaterOnAnotherThread) {
    kinds::ImageCache::shared()->clearDisk();  // the slow pictures are asked for, not kept ones
    testenv::PictureServer other("https://img-other.test");
    other.install();
    auto fetcher = RemoteFetcher::shared();
    std::atomic<int> slowAnswers{0};
    for (auto* base : {&server, &other})
        for (auto kind : {RemoteKind::Image, RemoteKind::Voice})
            fetcher->fetch({base->at("/slow.png"), kind}, [&](const kinds::RemoteAnswer&, fnd::MaybeError) { ++slowAnswers; });
    static_assert(RemoteFetcher::kConcurrentFetches == 4);
    ASSERT_TRUE(runUntil([&] { return server.requests + other.requests == 4; }));  // every fetch busy

    // The caller holds its own lock around cancel(), as an owner does; a completion run inside
    // cancel() takes it on the same thread (recursively) before cancel() has returned.
    std::recursive_mutex callerLock;
    bool cancelReturned = false;
    bool heardBeforeReturn = false;
    std::atomic<bool> onCallersThread{false};
    std::atomic<int64_t> code{0};
    std::atomic<int> calls{0};
    const auto caller = std::this_thread::get_id();
    const uint64_t id = fetcher->fetch({url("/red.png")}, [&](const kinds::RemoteAnswer&, fnd::MaybeError e) {
        std::lock_guard lock(callerLock);
        heardBeforeReturn = !cancelReturned;
        onCallersThread = std::this_thread::get_id() == caller;
        code = e ? e->code : 0;
        ++calls;
    });
    {
        std::lock_guard lock(callerLock);
        fetcher->cancel(id);
        cancelReturned = true;
    }
    EXPECT_TRUE(runUntil([&] { return calls > 0; }));
    {
        std::lock_guard lock(callerLock);
        EXPECT_FALSE(heardBeforeReturn);
    }
    EXPECT_FALSE(onCallersThread.load());
    EXPECT_EQ(code.load(), RemoteFetcher::kCancelled);

    server.release();
    other.release();
    EXPECT_TRUE(runUntil([&] { return slowAnswers == 4; }));
    fnd::UrlSession::shared()->unregisterHandler(other.at(""));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(server.requests.load(), 2);  // the cancelled one was never asked for
}

}  // namespace
