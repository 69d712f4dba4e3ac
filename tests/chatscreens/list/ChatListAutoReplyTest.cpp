#include <gtest/gtest.h>

#include "app/chat/TQChatAttributes.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDStorage.h"
#include "platform/backend/messaging/ImClientDelegate.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/media/sounds/SystemSounds.h"
#include "tests/chatscreens/list/ChatListFixture.h"

namespace {

using chatlist::ChatListTest;

struct Inbox : backend::ImClientDelegate {
    std::vector<backend::TypedMessagePtr> received;
    // Run when a voice arrives (the partner answering at once).
    std::function<void(const backend::ImConversationPtr&)> onVoice;
    void didReceiveTypedMessage(const backend::ImConversationPtr& c, const backend::TypedMessagePtr& m) override {
        received.push_back(m);
        if (m->mediaType() == backend::MediaType::Audio && onVoice) onVoice(c);
    }
    size_t voices() const {
        return static_cast<size_t>(std::count_if(received.begin(), received.end(), [](const auto& m) {
            return m->mediaType() == backend::MediaType::Audio;
        }));
    }
};

// Someone gave "me" the auto-reply voice "voice_frog" until `endDate`.
class ChatListAutoReplyTest : public ChatListTest {
protected:
    void SetUp() override {
        ChatListTest::SetUp();
        clock = YVTimeSystem::sharedInstance();
        ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
        other.im->setDelegate(inbox);
    }

    void giveAutoReply(const std::optional<std::string>& endDate) {
        auto property = TQSkillProperty::object();
        property->setAutoMessageSkill("voice_frog");
        property->setAutoMessageEndDate(endDate);
        ASSERT_TRUE(property->save().ok());
        TQCustomUser(me).setSkillProperty(property);
        ASSERT_TRUE(me->save().ok());
    }

    fnd::Dictionary serverAttributes(const backend::ImConversationPtr& conv) {
        bool done = false;
        conv->fetchWithCallback([&](bool, fnd::MaybeError) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return conv->attributes();
    }

    std::shared_ptr<YVTimeSystem> clock;
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
};

// The first message of a conversation the list has not listed yet gets no answer; the next
// one does, once; the room then starts again at 0 unread and the badge loses what it had
// added. A key the partner wrote meanwhile survives the write of "isNew".
TEST_F(ChatListAutoReplyTest, SentOnceByTheListAndTheBadgeFollows) {
    giveAutoReply(clock->getOneDayAfterTime());
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}, {"aId", "act9"}, {"isNew", true}});
    sendAndSettle(conv, "你好");
    EXPECT_EQ(inbox->voices(), 0u);
    EXPECT_EQ(badge(), 1);

    // The partner writes a key as soon as the voice arrives, while the list is still on its
    // way to writing "isNew".
    bool written = false;
    inbox->onVoice = [&](const backend::ImConversationPtr&) {
        fnd::Dictionary partnerAttrs = TQChatAttributes::withValue(conv->attributes(), "showSpecial", fnd::Value(true));
        conv->update(fnd::Dictionary{{"attr", fnd::Value(partnerAttrs)}}, [&](bool, fnd::MaybeError) { written = true; });
    };

    setBadge(3);  // two interaction pushes came meanwhile
    sendAndSettle(conv, "在吗");
    runFor(3);
    EXPECT_EQ(inbox->voices(), 1u);
    ASSERT_TRUE(written);
    auto attrs = serverAttributes(conv);
    EXPECT_FALSE(TQChatAttributes::boolValue(attrs, "isNew"));
    EXPECT_TRUE(TQChatAttributes::boolValue(attrs, "showSpecial"));
    EXPECT_EQ(TQChatAttributes::stringValue(attrs, "aId"), "act9");
    auto room = roomOf(conv->conversationId());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->unreadCount, 0);
    EXPECT_EQ(badge(), 2);  // 3 + 1 received − the room's 2
    EXPECT_EQ(list->interactionCount(), 2);
    ASSERT_TRUE(room->lastMsg);
    EXPECT_EQ(room->lastMsg->mediaType(), backend::MediaType::Audio);

    sendAndSettle(conv, "还有吗");
    runFor(3);
    EXPECT_EQ(inbox->voices(), 1u);
}

// Messages that follow each other before the first answer is through get one answer.
TEST_F(ChatListAutoReplyTest, MessagesInQuickSuccessionGetOneAnswer) {
    giveAutoReply(clock->getOneDayAfterTime());
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}, {"isNew", true}});
    sendAndSettle(conv, "一");
    for (const char* text : {"二", "三", "四"}) sendFrom(conv, text);
    runFor(5);
    EXPECT_EQ(inbox->voices(), 1u);
    EXPECT_FALSE(TQChatAttributes::boolValue(serverAttributes(conv), "isNew"));
}

TEST_F(ChatListAutoReplyTest, TheAutoReplyNeverTakesTheBadgeBelowZero) {
    giveAutoReply(clock->getOneDayAfterTime());
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}, {"isNew", true}});
    sendAndSettle(conv, "一");
    setBadge(0);
    sendAndSettle(conv, "二");
    runFor(3);
    EXPECT_EQ(inbox->voices(), 1u);
    EXPECT_EQ(badge(), 0);
}

TEST_F(ChatListAutoReplyTest, NoneWhenTheEffectEndedOrTheChatIsNotNew) {
    struct Case {
        const char* what;
        bool isNew;
        int endDate;  // 0 now (the clock stands still), 1 tomorrow, -1 none
    };
    const std::vector<Case> cases = {
        {"ends exactly now", true, 0},
        {"no end date", true, -1},
        {"not new", false, 1},
    };
    clock->cancleRunCurDate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> end;
        if (c.endDate == 0) end = clock->curDateStr();
        if (c.endDate == 1) end = clock->getOneDayAfterTime();
        giveAutoReply(end);
        auto conv = conversationFromOther({{"type", 0}, {"special", 0}, {"isNew", c.isNew}, {"aId", c.what}});
        sendAndSettle(conv, "一");
        sendAndSettle(conv, "二");
        runFor(3);
        EXPECT_EQ(inbox->voices(), 0u);
        EXPECT_EQ(TQChatAttributes::boolValue(serverAttributes(conv), "isNew"), c.isNew);
        EXPECT_EQ(roomOf(conv->conversationId())->unreadCount, 2);
    }
}

// A skill message makes the list read the own skill effects again, while a chat is open too;
// a user without a skill property record has nothing to read.
TEST_F(ChatListAutoReplyTest, ASkillMessageRereadsTheOwnSkillProperty) {
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}});
    auto skillMessage = [&] {
        auto m = backend::TextMessage::messageWithText("我已对你释放技能［换头］：戴上头饰",
                                                       fnd::Dictionary{{"isSkillMessage", true}});
        bool done = false;
        conv->sendMessage(m, 2, [&](bool, fnd::MaybeError) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        runFor(2);
    };

    // Without a record: the message is handled, nothing is read.
    ASSERT_FALSE(TQCustomUser(me).skillProperty());
    skillMessage();
    EXPECT_FALSE(TQCustomUser(me).skillProperty());
    EXPECT_EQ(badge(), 1);

    giveAutoReply(std::nullopt);
    auto held = TQCustomUser(me).skillProperty();
    // Someone changes the record on the server.
    auto changed = TQSkillProperty::object();
    changed->setObjectId(held->objectId());
    changed->setAvatarTag("head_cat");
    ASSERT_TRUE(changed->save().ok());
    ASSERT_FALSE(held->avatarTag());

    tapRow(1, rowOf(conv->conversationId()));
    ASSERT_TRUE(nav->presentedViewController());
    skillMessage();
    auto reread = TQCustomUser(me).skillProperty();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->avatarTag(), "head_cat");
}

}  // namespace
