// What reaches one user over the served backend, tried as strangers flooding her would: each
// sender draws on his own share (what he sends her, his refused sends counted too), strangers
// together fill only the bound kept for strangers, and whoever she talked to (a conversation
// she made or answered, a like she gave back) still reaches her with every message and push.
// The welcome account, which every new user writes to, is no target of that bound.
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr int kChatFromStrangers = 12, kChatPair = 5, kPushFromStrangers = 6, kPushPair = 4;

class ReachSharesTest : public ServedTest {
protected:
    struct Account {
        std::shared_ptr<backend::Client> client;
        std::string id;
    };

    void SetUp() override {
        auto settings = fnd::Settings::shared();
        settings->set("chat_per_target_per_minute", std::to_string(kChatFromStrangers));
        settings->set("chat_per_sender_per_target_per_minute", std::to_string(kChatPair));
        settings->set("push_per_target_per_minute", std::to_string(kPushFromStrangers));
        settings->set("push_per_sender_per_target_per_minute", std::to_string(kPushPair));
        ServedTest::SetUp();
        alice = account("alice");
        auto installation = backend::PushInstallation::currentInstallation(alice.client);
        installation->set("owner", backend::BackendUser::currentUser(alice.client));
        ASSERT_TRUE(installation->save().ok());
        alice.client->setRemoteNotificationHandler([this](const fnd::Dictionary& payload) {
            if (payload["activityId"].asString() == "fromFriend") ++friendPushes;
        });
        ASSERT_TRUE(arrives([&] { return lineUp(alice.client); }));
        ASSERT_TRUE(open(alice).ok());
    }
    Account account(const std::string& name) {
        Account a{remote(name), {}};
        a.id = signUp(a.client, name)->objectId();
        return a;
    }
    backend::Answer ask(const Account& who, const std::string& kind, Json body) {
        return who.client->send(who.client->makeRequest(kind, std::move(body)));
    }
    backend::Answer open(const Account& who) { return ask(who, "messaging.open", {{"clientId", who.id}}); }
    std::string conversation(const Account& maker, const Account& other) {
        auto made = ask(maker, "messaging.createConversation",
                        {{"m", {maker.id, other.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}});
        EXPECT_TRUE(made.ok()) << made.message;
        return made.body.value("objectId", "");
    }
    backend::Answer send(const Account& from, const std::string& conv, const std::string& content) {
        return ask(from, "messaging.send", {{"conv", conv}, {"content", content}, {"receipt", false}});
    }
    // The app's like push, to `to`.
    backend::Answer likePush(const Account& from, const Account& to, const std::string& activityId) {
        Json data{{"alert", "赞了你的动态"}, {"badge", "Increment"}, {"sound", "cheering.caf"},
                  {"activityId", activityId}, {"notificationType", 0}};
        return ask(from, "push.send", {{"where", {{"owner", pointer("_User", to.id)}}}, {"data", std::move(data)}});
    }
    int64_t storedMessages(const Account& reader, const std::string& conv) {
        auto page = ask(reader, "messaging.history", {{"conv", conv}, {"limit", 100}});
        EXPECT_TRUE(page.ok()) << page.message;
        return int64_t(page.body["messages"].size());
    }
    // Strangers who each open a conversation naming her and write until refused, and two who
    // push at her until refused: what they got through.
    std::pair<int, int> flood(const std::string& tag) {
        int messages = 0, pushes = 0;
        for (int i = 0; i < 4; ++i) {
            Account stranger = account(tag + "stranger" + std::to_string(i));
            EXPECT_TRUE(open(stranger).ok());
            const std::string conv = conversation(stranger, alice);
            for (int n = 0; n < kChatPair + 2; ++n) {
                auto sent = send(stranger, conv, "来聊天");
                if (sent.ok()) ++messages;
                else EXPECT_EQ(sent.code, errc::kTooManyPushes) << sent.message;
            }
            if (i >= 2) continue;
            for (int n = 0; n < kPushPair + 2; ++n)
                if (likePush(stranger, alice, "fromStranger").ok()) ++pushes;
        }
        return {messages, pushes};
    }

    Account alice;
    int friendPushes = 0;
};

TEST_F(ReachSharesTest, AFloodedUserGetsEveryMessageAndPushFromThoseSheTalkedTo) {
    struct Case {
        const char* how;
        // Makes her a friend of `other` as the app would; the conversation they chat in.
        std::function<std::string(const Account& other)> talk;
    };
    const Case cases[] = {
        {"a conversation she made", [this](const Account& f) { return conversation(alice, f); }},
        {"a conversation she answered",
         [this](const Account& f) {
             const std::string conv = conversation(f, alice);
             EXPECT_TRUE(send(alice, conv, "你好呀").ok());
             return conv;
         }},
        {"a like she gave back",
         [this](const Account& f) {
             EXPECT_TRUE(likePush(alice, f, "hers").ok());
             return conversation(f, alice);
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case in a minute of its own.
        fnd::Clock::shared().advance(61);
        friendPushes = 0;
        Account buddy = account("friend" + std::to_string(round));
        ASSERT_TRUE(open(buddy).ok());
        const std::string chat = c.talk(buddy);
        auto [strangerMessages, strangerPushes] = flood("r" + std::to_string(round++));
        // The strangers filled what is kept for strangers, no more.
        EXPECT_EQ(strangerMessages, kChatFromStrangers);
        EXPECT_EQ(strangerPushes, kPushFromStrangers);
        // Her friend, meanwhile: every message and every like push gets through.
        const int64_t before = storedMessages(alice, chat);
        for (int n = 0; n < kChatPair; ++n) {
            auto sent = send(buddy, chat, "朋友的消息" + std::to_string(n));
            EXPECT_TRUE(sent.ok()) << sent.message;
        }
        for (int n = 0; n < kPushPair; ++n) {
            auto pushed = likePush(buddy, alice, "fromFriend");
            EXPECT_TRUE(pushed.ok()) << pushed.message;
        }
        EXPECT_EQ(storedMessages(alice, chat) - before, kChatPair);
        EXPECT_TRUE(arrives([&] { return friendPushes == kPushPair; })) << friendPushes << " of " << kPushPair;
        // A new stranger now is refused with the strangers' bound named.
        Account late = account("late" + std::to_string(round));
        ASSERT_TRUE(open(late).ok());
        auto refused = send(late, conversation(late, alice), "我也想聊");
        EXPECT_EQ(refused.code, errc::kTooManyPushes);
        EXPECT_NE(refused.message.find("at most " + std::to_string(kChatFromStrangers) + " a minute"), std::string::npos)
            << refused.message;
    }
}

TEST_F(ReachSharesTest, RefusedSendsCountAgainstTheirSender) {
    Account mallory = account("mallory");
    ASSERT_TRUE(open(mallory).ok());
    const std::string conv = conversation(mallory, alice);
    struct Case {
        const char* what;
        int pair;
        std::function<backend::Answer()> once;
    };
    const Case cases[] = {
        {"chat messages", kChatPair, [&] { return send(mallory, conv, "在吗"); }},
        {"like pushes", kPushPair, [&] { return likePush(mallory, alice, "hers"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fnd::Clock::shared().advance(61);
        for (int n = 0; n < c.pair; ++n) ASSERT_TRUE(c.once().ok());
        // He keeps asking late in the minute: refused, and counted.
        fnd::Clock::shared().advance(50);
        for (int n = 0; n < 3 * c.pair; ++n) EXPECT_EQ(c.once().code, errc::kTooManyPushes);
        // His admitted sends have left the window; the refused ones keep him out.
        fnd::Clock::shared().advance(11);
        EXPECT_EQ(c.once().code, errc::kTooManyPushes) << "a refusal cost him nothing";
        // Once they have left it too, he reaches her again.
        fnd::Clock::shared().advance(50);
        EXPECT_TRUE(c.once().ok());
    }
}

TEST_F(ReachSharesTest, TheWelcomeAccountIsNoTargetOfTheStrangersBound) {
    // The operator's welcome account, as the store is seeded with it.
    const auto welcomeId = service()->welcomeAccountId();
    ASSERT_TRUE(welcomeId);
    const Account welcome{nullptr, *welcomeId};
    // Every new user writes to it, as the first run does: none is refused for the others.
    int sent = 0;
    for (int i = 0; i < 4; ++i) {
        Account newcomer = account("newcomer" + std::to_string(i));
        ASSERT_TRUE(open(newcomer).ok());
        const std::string conv = conversation(newcomer, welcome);
        for (int n = 0; n < kChatPair; ++n) {
            auto answer = send(newcomer, conv, "你好，小助手");
            EXPECT_TRUE(answer.ok()) << answer.message;
            sent += answer.ok();
        }
    }
    EXPECT_EQ(sent, 4 * kChatPair);
    EXPECT_GT(sent, kChatFromStrangers);
}

}  // namespace
}  // namespace backendtest
