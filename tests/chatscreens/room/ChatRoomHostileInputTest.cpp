/*
 * Opens the chat on conversations and messages of unusual shape and checks that it still shows
 * plain text, finds the partner and can send. The tests mostly follow one path: the peer makes a
 * conversation, the screen opens on my object of it, messages are sent or stored, and the loop
 * settles before messages() is read. Sent messages travel through the service, while stored ones
 * go straight into the device's storage and show up only when the screen loads a page. The last
 * test paints the normal forms to picture files instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend/messaging/TextMessage.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/render/Renderer.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using chatroom::ChatRoomTest;

// PaintsInBothAppearances below writes many of these keys in their usual types: special as a
// number, specialConvId as an array, the texts as strings. There is no "type" attribute here at
// all.
TEST_F(ChatRoomTest, AttributesOfTheWrongTypesOpenAPlainChat) {
    fnd::Dictionary attrs{{"special", fnd::Value("yes")},
                          {"showSpecial", fnd::Value(fnd::Array{})},
                          {"aContent", fnd::Value(int64_t(5))},
                          {"aImage", fnd::Value(fnd::Dictionary{})},
                          {"aId", fnd::Value(true)},
                          {"specialConvId", fnd::Value("act")},
                          {"creatorId", fnd::Value(int64_t(9))},
                          {"aName", fnd::Value(fnd::Array{fnd::Value("x")})},
                          {"isNew", fnd::Value("sure")}};
    auto screen = open(conversation(attrs));
    EXPECT_FALSE(screen->sourceImageView()) << "no header from attributes that are not texts";
    ASSERT_TRUE(screen->chatTitleView());
    // The partner is still found although creatorId is the number 9.
    EXPECT_EQ(screen->toChatUserId(), other.id());
    screen->didSendText("还好吗", "me", fnd::Date{});
    settle(screen, 1);
    EXPECT_EQ(shownTexts(screen), std::vector<std::string>{"还好吗"});
}

TEST_F(ChatRoomTest, HostileMessagesShowAsWhatTheyAreAndChangeNothing) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    // One message from the peer and the text its row must report.
    struct Case {
        const char* what;
        std::shared_ptr<backend::TypedMessage> message;
        const char* shown;
    };
    auto text = [](const std::string& t, fnd::Dictionary attrs) { return backend::TextMessage::messageWithText(t, attrs); };
    const Case cases[] = {
        {"a kind the chat does not show", backend::TypedMessage::withMediaType(backend::MediaType::Video), "未知消息"},
        {"a file", backend::TypedMessage::withMediaType(backend::MediaType::File), "未知消息"},
        {"an answer whose result is a text", text("我已现身", {{"choosedResult", fnd::Value("yes")}}), "我已现身"},
        {"a request flag of another type", text("请现身", {{"hasChoosed", fnd::Value(int64_t(7))}}), "请现身"},
        {"attributes nested deep", text("深", {{"isSkillMessage", fnd::Value(fnd::Dictionary{{"a", fnd::Value(fnd::Array{})}})}}), "深"},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool done = false;
        peerConv->sendMessage(c.message, 0, [&](bool, fnd::MaybeError) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        settle(screen, 1);
        // Counts up by one per case, from 1 to 5, so a message that is dropped or shown twice
        // fails at its own case.
        ASSERT_EQ(screen->messages().size(), ++n);
        EXPECT_EQ(screen->messages().back()->text(), c.shown);
    }
    // conv is the very object the screen was given, so a change the screen made to its attributes
    // would show here.
    EXPECT_FALSE(conv->attributes().contains("showSpecial"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    // A huge stored text is shown whole.
    std::string huge(300000, 'a');
    // The clock gives seconds and the timestamp is in milliseconds; 5000 puts the message five
    // seconds ahead of now, later than the ones just sent, so it sorts last and back() finds it.
    stored(conv, backend::TextMessage::messageWithText(huge), "huge",
           static_cast<int64_t>(fnd::Clock::shared().now() * 1000) + 5000, other.id());
    // Storing does not tell the open screen anything, so the page is loaded again by hand.
    screen->loadMsgsWithLoadMore(false);
    settle(screen, 1);
    // Comparing lengths keeps a failure from printing 300,000 characters.
    EXPECT_EQ(screen->messages().back()->text().size(), huge.size());
}

TEST_F(ChatRoomTest, ConversationsWithoutAPartnerOrWithoutMeGiveClearResults) {
    // Someone else's conversation cannot even be had, so no chat opens on it.
    auto third = makePeer("third");
    // Made with createBy directly, because the fixture's conversation() puts me among the members.
    auto foreign = createBy(other, {other.id(), third.id()}, {{"type", fnd::Value(int64_t(0))}});
    backend::ImConversationPtr seen;
    fnd::MaybeError error;
    bool done = false;
    im->fecthConvWithId(foreign->conversationId(), [&](backend::ImConversationPtr c, fnd::MaybeError e) {
        seen = c;
        error = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_FALSE(seen);
    EXPECT_TRUE(error);

    // A "one-to-one" conversation of three: no single partner whose auto-reply to look up.
    auto alone = plantedBy(other, {other.id(), me->objectId(), third.id()},
                          {{"type", fnd::Value(int64_t(0))}, {"isNew", fnd::Value(true)}});
    backend::ImConversationPtr mine;
    // Left at true from the first fetch, the flag would end the next wait at once, before mine is
    // set.
    done = false;
    im->fecthConvWithId(alone->conversationId(), [&](backend::ImConversationPtr c, fnd::MaybeError) {
        mine = c;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(mine);
    auto screen = open(mine);
    EXPECT_EQ(screen->toChatUserId(), other.id()) << "the title shows the first member that is not me";
    // The state stays None although isNew is set on this conversation.
    EXPECT_EQ(screen->autoReplyState(), CDChatRoomVC::AutoReply::None);
    screen->didSendText("自言自语", "me", fnd::Date{});
    settle(screen, 1);
    EXPECT_EQ(shownTexts(screen), std::vector<std::string>{"自言自语"});
}

// The chat painted in both appearances; the pictures are written where CHATROOM_SHOTS says
// (the test's folder otherwise), to be looked at.
TEST_F(ChatRoomTest, PaintsInBothAppearances) {
    struct Case {
        const char* file;
        int64_t special;
    };
    // The order matters: the first round gets aId "act1", the same id that the special branch
    // lists in specialConvId. Swapped, the special chat would carry "act2" and no longer match.
    const Case cases[] = {{"chat_shapeshifted.png", 1}, {"chat_normal.png", 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fnd::Dictionary attrs{{"type", fnd::Value(int64_t(0))},
                              {"special", fnd::Value(c.special)},
                              {"aId", fnd::Value("act" + std::to_string(++n))},
                              {"aImage", fnd::Value("theme_dynamic_2.jpg")},
                              {"aContent", fnd::Value("今晚的月亮")}};
        if (c.special) {
            attrs.set("aName", fnd::Value("九尾猫#0420"));
            attrs.set("creatorId", fnd::Value(other.id()));
            attrs.set("specialConvId", fnd::Value(fnd::Array{fnd::Value("act1"), fnd::Value(me->objectId()),
                                                             fnd::Value(other.id())}));
            attrs.set("aTitle", fnd::Value("夜行者"));
            attrs.set("aLocation", fnd::Value("北京"));
        }
        auto conv = conversation(attrs);
        // One hour back in milliseconds. With the offsets below, the three messages are 60, 59 and
        // 50 minutes old. The round's number in their ids keeps the two rounds apart in the shared
        // storage.
        const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000 - 3600 * 1000;
        stored(conv, backend::TextMessage::messageWithText("你好，在吗？"), "p1" + std::to_string(n), t, other.id());
        stored(conv, backend::TextMessage::messageWithText("在的 :smile:"), "p2" + std::to_string(n), t + 60000,
               me->objectId());
        // Here hasChoosed is a real bool, so the message is a request to reveal with its two
        // choices, unlike the number 7 in the test above.
        stored(conv, backend::TextMessage::messageWithText("跟你聊的很开心，想要更了解你，可以请你现身吗？", {{"hasChoosed", fnd::Value(false)}}),
               "p3" + std::to_string(n), t + 600000, other.id());
        // Opened after the messages are stored, so the first page already holds them.
        auto screen = open(conv);
        EXPECT_EQ(screen->isSpecial(), c.special == 1);
        // Layout and a second of the loop come before the picture, so that it shows the screen at
        // rest.
        window->layoutIfNeeded();
        runFor(1);
        auto image = ui::Renderer::renderScreen(2);
        ASSERT_TRUE(image);
        // The variable is tested first because a std::string must not be built from a null
        // pointer.
        std::string dir = std::getenv("CHATROOM_SHOTS") ? std::getenv("CHATROOM_SHOTS") : env.root();
        EXPECT_TRUE(image->writePNG(dir + "/" + c.file));
        // Clears the root for the next round's chat, which is presented on the same controller.
        root->dismissViewControllerAnimated(false);
        runFor(1);
    }
}

}  // namespace
