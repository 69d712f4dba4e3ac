// The one remote fetcher over a real network: a served backend behind a line that can go dark
// or reset. Its file URLs name the line, so every fetch of the app crosses it and the line
// counts what reached it. A received picture is fetched once whoever asks for it first (the
// chat's attachment, the bubble, an image view of the platform); a dark line ends in the time
// limit, a reset one at once, and either failure is kept until the user's tap or until its
// memory has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/chatkit/XHCacheManager.h"
#include "app/chatkit/XHRemoteImage.h"
#include "app/service/chat/CDAttachmentFetcher.h"
#include "app/service/chat/CDAttachmentPaths.h"
#include "app/service/chat/CDFileUrls.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/server/Server.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"
#include "tests/support/LineProxy.h"
#include "tests/support/PictureServer.h"
#include "tests/support/ServedApp.h"

namespace {

using Line = testenv::LineProxy::Line;

class RemoteFetchLineTest : public chatroom::ChatRoomTest {
protected:
    void SetUp() override {
        server = testenv::bindLoopback();
        ASSERT_TRUE(server);
        line = std::make_unique<testenv::LineProxy>(server->port());
        served = testenv::serveApp(*server, fnd::paths::join(env.root(), "served.sqlite"), line->url());
        ASSERT_TRUE(served);
        ChatRoomTest::SetUp();
        ASSERT_EQ(CDFileUrls::filesPrefix(), line->url() + "/files/");
    }
    void TearDown() override {
        line->set(Line::Open);
        ChatRoomTest::TearDown();
        server.reset();
        if (served) served->stop();
        line.reset();
    }

    // A file "other" uploads to the backend, by its URL.
    std::string upload(const std::string& name, const fnd::Data& bytes) {
        auto file = backend::BackendFile::fileWithName(name, bytes, other.client);
        EXPECT_TRUE(file->save().ok());
        return file->url();
    }

    // The requests for the URL that reached the line.
    int requestsFor(const std::string& url) const { return line->requests("GET " + url.substr(line->url().size()) + " "); }

    static backend::TypedMessagePtr received(backend::MediaType kind, const std::string& url, const std::string& id) {
        auto msg = backend::TypedMessage::withMediaType(kind);
        msg->setFile(fnd::Dictionary{{"url", fnd::Value(url)}});
        msg->setMessageId(id);
        return msg;
    }

    // Real sockets: runs the loop until `done`, waiting (boundedly) for what the network brings.
    static bool arrives(const std::function<bool()>& done, double seconds = 10) {
        auto& loop = fnd::RunLoop::main();
        loop.beginExternalWork();
        bool ok = loop.runUntil(done, seconds);
        loop.endExternalWork();
        return ok;
    }

    // Brings the message's attachment and answers whether it came.
    bool attach(const backend::TypedMessagePtr& msg, bool retry) {
        bool done = false, ok = false;
        CDAttachmentFetcher::shared()->fetch(msg, retry, [&](bool result) {
            ok = result;
            done = true;
        });
        EXPECT_TRUE(arrives([&] { return done; }));
        return ok;
    }

    static bool attached(const backend::TypedMessagePtr& msg) {
        return fnd::paths::fileExists(*CDAttachmentPaths::pathByObjectId(msg->messageId()));
    }

    // A view of the chat kit loading the URL.
    static std::shared_ptr<ui::ImageView> kitView(const std::string& url) {
        auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40));
        XHRemoteImage::setImageWithURL(view, url);
        return view;
    }
    static bool loaded(const std::shared_ptr<ui::ImageView>& view) {
        return XHRemoteImage::loadingState(view) == XHRemoteImage::kLoaded;
    }

    std::unique_ptr<backend::Server> server;
    std::shared_ptr<backend::Service> served;
    std::unique_ptr<testenv::LineProxy> line;
};

TEST_F(RemoteFetchLineTest, AReceivedPictureIsFetchedOnceWhoeverAsksFirst) {
    enum class Order { AttachmentFirst, BubbleFirst, AllAtOnce, TheChatRoom };
    struct Case {
        const char* name;
        Order order;
    };
    const std::vector<Case> cases = {
        {"the attachment, then the bubble", Order::AttachmentFirst},
        {"the bubble, then the attachment", Order::BubbleFirst},
        {"all at once on a dark line", Order::AllAtOnce},
        {"the chat room shows it", Order::TheChatRoom},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = upload("picture-" + std::to_string(++n) + ".png", testenv::pngOf(ui::Color::blue(), 16));
        ASSERT_TRUE(CDFileUrls::isBackendFileUrl(url));
        auto msg = received(backend::MediaType::Image, url, "picture" + std::to_string(n));
        switch (c.order) {
            case Order::AttachmentFirst: {
                EXPECT_TRUE(attach(msg, false));
                auto view = kitView(url);
                EXPECT_TRUE(arrives([&] { return loaded(view); }));
                EXPECT_TRUE(testenv::isColour(view->image(), ui::Color::blue()));
                break;
            }
            case Order::BubbleFirst: {
                auto view = kitView(url);
                EXPECT_TRUE(arrives([&] { return loaded(view); }));
                EXPECT_TRUE(attach(msg, false));
                break;
            }
            case Order::AllAtOnce: {
                line->set(Line::Dark);
                bool attachedNow = false;
                CDAttachmentFetcher::shared()->fetch(msg, false, [&](bool ok) { attachedNow = ok; });
                auto kit = kitView(url), again = kitView(url);
                auto platform = std::make_shared<ui::ImageView>();
                kinds::RemoteImageView::setImageWithURL(platform, url);
                EXPECT_TRUE(arrives([&] { return requestsFor(url) == 1; }));  // waiting in the line
                line->set(Line::Open);
                EXPECT_TRUE(arrives([&] {
                    return attachedNow && loaded(kit) && loaded(again) && testenv::isColour(platform->image(), ui::Color::blue());
                }));
                break;
            }
            case Order::TheChatRoom: {
                auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
                auto sent = backend::TypedMessage::withMediaType(backend::MediaType::Image);
                sent->setFile(fnd::Dictionary{{"url", fnd::Value(url)}});
                bool done = false;
                peerConv->sendMessage(sent, backend::ImConversation::kMessageSendOptionRequestReceipt,
                                      [&](bool, fnd::MaybeError) { done = true; });
                ASSERT_TRUE(arrives([&] { return done; }));
                ASSERT_TRUE(arrives([&] {
                    auto page = CDStorage::sharedInstance()->getNewestMsgsWithConvid(conv->conversationId(), 10);
                    return page && page->size() == 1;
                }));
                auto screen = open(conv);
                ASSERT_EQ(screen->msgs().size(), 1u);
                msg = screen->msgs()[0];
                EXPECT_TRUE(arrives([&] { return attached(msg) && XHCacheManager::manager()->existsDataForURL(url); }));
                root->dismissViewControllerAnimated(false);
                break;
            }
        }
        runFor(1);
        EXPECT_TRUE(attached(msg));
        EXPECT_EQ(requestsFor(url), 1);
    }
}

// Whatever the line does, the chat's attachment fails within the time limit and is not asked
// for again by later pages; the user's tap asks at once, and so does a page once the failure's
// memory has passed.
TEST_F(RemoteFetchLineTest, ADarkOrResetLineFailsInTimeAndIsKeptTillAskedAgain) {
    fnd::Settings::shared()->set("remote_fetch_timeout_seconds", "0.5");
    fnd::Settings::shared()->set("remote_fetch_failure_seconds", "60");
    struct Case {
        const char* name;
        Line line;
        bool byTap;  // otherwise a page after the memory passed
        int64_t code;
    };
    const std::vector<Case> cases = {
        {"a dark line, then a tap", Line::Dark, true, fnd::url_error::kTimedOut},
        {"a dark line, then a page a minute later", Line::Dark, false, fnd::url_error::kTimedOut},
        {"a reset line, then a tap", Line::Reset, true, 0},
        {"a reset line, then a page a minute later", Line::Reset, false, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = upload("voice-" + std::to_string(++n) + ".m4a", fnd::Data(3000, 7));
        auto msg = received(backend::MediaType::Audio, url, "voice" + std::to_string(n));
        line->set(c.line);
        const auto start = std::chrono::steady_clock::now();
        fnd::MaybeError error;
        bool done = false;
        CDFileUrls::fetcher()->fetch({url, kinds::RemoteKind::Voice}, [&](const kinds::RemoteAnswer&, fnd::MaybeError e) {
            error = e;
            done = true;
        });
        ASSERT_TRUE(arrives([&] { return done; }));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 4) << "the time limit of the setting, not the default";
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, fnd::kUrlErrorDomain);
        if (c.code) {
            EXPECT_EQ(error->code, c.code);
        }

        line->set(Line::Open);
        const int before = requestsFor(url);
        EXPECT_TRUE(CDAttachmentFetcher::shared()->hasFailed(msg));
        EXPECT_FALSE(attach(msg, false)) << "a page does not ask again";
        EXPECT_EQ(requestsFor(url), before);
        if (!c.byTap) runFor(61);
        EXPECT_TRUE(attach(msg, c.byTap));
        EXPECT_TRUE(attached(msg));
        EXPECT_FALSE(CDAttachmentFetcher::shared()->hasFailed(msg));
        EXPECT_EQ(requestsFor(url), before + 1);
    }
}

}  // namespace
