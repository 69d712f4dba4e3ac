// The app's own chats on a served backend, within the chat quotas of an account and of an
// address (every device here comes from the one loopback address): the welcome chat, the first
// chat from a post, a shapeshifted chat for each of a partner's shapeshifted posts and a hundred
// messages in a row never meet a quota at their defaults. A chat past its quota shows the
// message's send-failed state, stores nothing on the service, and goes through on a retry once
// the quota's window has passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/chat/room/CDChatRoomVC.h"
#include "app/shell/ShellStoryboards.h"
#include "app/shell/TQChat.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/bounds/WindowCounts.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/render/Renderer.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"
#include "tests/support/ServedApp.h"

namespace {

// The served backend comes first (with the quota settings of the test), so every client of
// the test reaches it over the network.
class ServedChatQuotaTest : public chatroom::ChatRoomTest {
protected:
    void SetUp() override {
        for (const auto& [key, value] : quotas) fnd::Settings::shared()->set(key, value);
        server = testenv::bindLoopback();
        ASSERT_TRUE(server);
        served = testenv::serveApp(*server, fnd::paths::join(env.root(), "served.sqlite"), server->url());
        ASSERT_TRUE(served);
        ChatRoomTest::SetUp();
        registerShellStoryboards();
    }
    void TearDown() override {
        ChatRoomTest::TearDown();
        server.reset();
        if (served) served->stop();
    }

    // Real sockets: runs the loop until `done`, waiting (boundedly) for what the network brings.
    static bool arrives(const std::function<bool()>& done) {
        auto& loop = fnd::RunLoop::main();
        loop.beginExternalWork();
        bool ok = loop.runUntil(done, 10);
        loop.endExternalWork();
        return ok;
    }

    std::shared_ptr<TQActivity> postOf(const std::shared_ptr<backend::BackendUser>& author, int64_t special) {
        auto a = std::make_shared<TQActivity>();
        a->setObjectId("post" + std::to_string(++posts));
        a->setCreator(author);
        a->setIsSpecial(special);
        a->setImageType(1);
        a->setActivityContent("第" + std::to_string(posts) + "条");
        a->setCreatorCardNo(7);
        a->setCreatorCardNumber("0420");
        a->setCreatorNickname("other的昵称");
        return a;
    }
    // The conversation the app's chat entry finds or makes about `post`.
    std::string chatAbout(const std::shared_ptr<TQActivity>& post) {
        auto chat = TQChat::initWithActivity(post);
        fnd::MaybeError error;
        bool done = false;
        chat->chatVCInitWithBlock([&](std::shared_ptr<ui::NavigationController>, fnd::MaybeError e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(arrives([&] { return done; }));
        EXPECT_FALSE(error) << error->description;
        return chat->conversationId();
    }
    // What the service counts of `kind` for "me" today.
    int64_t counted(const std::string& kind) {
        std::lock_guard lock(served->lock());
        return backend::WindowCounts(served->db()).total(kind, me->objectId(), 86400, served->now());
    }
    // Texts typed and sent in the open chat, one after the other, each answered (and stored
    // on the device, sent or failed) first.
    void typeAndSend(const std::shared_ptr<CDChatRoomVC>& screen, const backend::ImConversationPtr& conv, int count) {
        auto storedRows = [&] {
            auto read = CDStorage::sharedInstance()->getNewestMsgsWithConvid(conv->conversationId(), 1000);
            return read ? read->size() : 0;
        };
        for (int i = 0; i < count; ++i) {
            const size_t before = storedRows();
            screen->didSendText("第" + std::to_string(i + 1) + "句", me->objectId(), fnd::Date{});
            // The answer comes over the network; what the screen makes of it, on the clock.
            ASSERT_TRUE(arrives([&] { return storedRows() == before + 1; })) << i;
            settle(screen, 0.05);
        }
    }
    size_t failedRows(const std::shared_ptr<CDChatRoomVC>& screen) {
        size_t failed = 0;
        for (const auto& m : screen->messages()) failed += m->status() == XHMessageSendStatusFailed;
        return failed;
    }

    std::vector<std::pair<std::string, std::string>> quotas;
    std::unique_ptr<backend::Server> server;
    std::shared_ptr<backend::Service> served;
    int posts = 0;
};

TEST_F(ServedChatQuotaTest, TheAppsOwnChatsNeverMeetAQuota) {
    // The welcome chat, with the operator's welcome account.
    auto welcome = makePeer("greeter");
    auto chat = std::make_shared<TQChat>();
    chat->setToChatUserId(welcome.id());
    chat->goToChatView(nullptr, false);
    ASSERT_TRUE(arrives([&] { return !chat->conversationId().empty(); }));

    // The first chat from a post, found again from another post of the same author.
    const std::string first = chatAbout(postOf(other.user, 0));
    EXPECT_EQ(chatAbout(postOf(other.user, 0)), first);
    // A shapeshifted chat per shapeshifted post: each its own conversation.
    std::set<std::string> shapeshifted;
    for (int i = 0; i < 20; ++i) shapeshifted.insert(chatAbout(postOf(other.user, 1)));
    EXPECT_EQ(shapeshifted.size(), 20u);

    // A hundred messages in a row in the first chat, each sent and received.
    backend::ImConversationPtr conv;
    bool fetched = false;
    im->fecthConvWithId(first, [&](backend::ImConversationPtr c, fnd::MaybeError) {
        conv = c;
        fetched = true;
    });
    ASSERT_TRUE(arrives([&] { return fetched; }));
    ASSERT_TRUE(conv);
    auto screen = open(conv);
    typeAndSend(screen, conv, 100);
    EXPECT_EQ(failedRows(screen), 0u);
    EXPECT_TRUE(arrives([&] { return inbox->received.size() == 100; })) << inbox->received.size();

    // Far inside the quotas of an account, so inside an address's too.
    const auto& quota = served->config().chat;
    EXPECT_EQ(counted("chat.conversations"), 22);
    EXPECT_EQ(counted("chat.messages"), 100);
    EXPECT_LT(counted("chat.conversations") * 5, quota.conversationsPerAccount);
    EXPECT_LT(counted("chat.messages") * 20, quota.messagesPerAccount);
    EXPECT_LT(counted("chat.bytes") * 100, quota.bytesPerAccount);
}

class ServedChatPastQuotaTest : public ServedChatQuotaTest {
protected:
    void SetUp() override {
        quotas = {{"chat_messages_per_account", "3"}};
        ServedChatQuotaTest::SetUp();
    }
};

TEST_F(ServedChatPastQuotaTest, AMessageShowsItFailedThenARetryADayOnGoes) {
    const std::string id = chatAbout(postOf(other.user, 0));
    backend::ImConversationPtr conv;
    bool fetched = false;
    im->fecthConvWithId(id, [&](backend::ImConversationPtr c, fnd::MaybeError) {
        conv = c;
        fetched = true;
    });
    ASSERT_TRUE(arrives([&] { return fetched; }));
    auto screen = open(conv);
    typeAndSend(screen, conv, 4);
    ASSERT_EQ(screen->messages().size(), 4u);
    EXPECT_EQ(failedRows(screen), 1u);
    EXPECT_EQ(screen->messages().back()->status(), XHMessageSendStatusFailed) << "the fourth, past the quota";
    EXPECT_TRUE(arrives([&] { return inbox->received.size() == 3; }));
    EXPECT_EQ(counted("chat.messages"), 3);
    window->layoutIfNeeded();
    auto shot = ui::Renderer::renderScreen(2);
    ASSERT_TRUE(shot);
    const char* dir = std::getenv("CHATROOM_SHOTS");
    EXPECT_TRUE(shot->writePNG((dir ? std::string(dir) : env.root()) + "/chat_past_quota.png"));
    // A day on, the retry goes through.
    fnd::Clock::shared().advance(86401);
    runFor(2);
    screen->didRetrySendMessage(screen->messages().back(), ui::IndexPath{0, 3});
    EXPECT_TRUE(arrives([&] { return inbox->received.size() == 4; }));
    settle(screen);
    EXPECT_EQ(failedRows(screen), 0u);
}

}  // namespace
