/*
 * Checks how the chat room decides on timestamps and send statuses, and how its message list
 * loads, sends, resends and refuses messages. The two rule tests call static functions of
 * CDChatRoomVC directly; the others open a real screen through the fixture, which also supplies
 * the partner's inbox, the faults of the service and the store. Such a test makes a conversation,
 * puts messages in the store or sends them, lets the screen settle so that pending loads and sends
 * finish, and then compares the screen's list with the store or the inbox. Where a failure is
 * wanted it has to be arranged before the call that should meet it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/chat/room/CDChatRoomVC.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/messaging/ImClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using chatroom::ChatRoomTest;

// The text and sender are fillers: the timestamp rule is tested on the time alone, in seconds.
XHMessagePtr at(double seconds) {
    auto m = XHMessage::initWithText("x", "s", fnd::Date{seconds});
    return m;
}

// Each case gives the times of a whole list and, at the same index, whether that row shows its
// time. The limit is exclusive and the gap is cut to whole seconds first, so 180.9 becomes 180 and
// shows nothing while 181 does.
TEST(ChatRoomRules, TimestampShowsAfterMoreThan180Seconds) {
    struct Case {
        const char* what;
        std::vector<double> times;
        std::vector<bool> shown;
    };
    // In the case measured from the row above, the gaps are 100, 180 and 10 seconds, so no later
    // row shows a time, although 1280 lies 280 seconds after the last time shown.
    const Case cases[] = {
        {"first row always", {1000}, {true}},
        {"180 s apart: one", {1000, 1180}, {true, false}},
        {"181 s apart: two", {1000, 1181}, {true, true}},
        {"180.9 s truncates to 180", {1000, 1180.9}, {true, false}},
        {"gap measured from the row above", {1000, 1100, 1280, 1290}, {true, false, false, false}},
        {"a clock going back shows none", {2000, 1000}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XHMessageList list;
        for (double t : c.times) list.push_back(at(t));
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(CDChatRoomVC::shouldDisplayTimestamp(list, static_cast<long>(i)), c.shown[i]) << i;
    }
    // Rows without a time, or beyond the list, show one rather than fail.
    XHMessageList odd{at(1000), XHMessage::initWithText("x", "s", std::nullopt)};
    // Row 1 exists but has no date; row 7 lies past the end of a list of two.
    EXPECT_TRUE(CDChatRoomVC::shouldDisplayTimestamp(odd, 1));
    EXPECT_TRUE(CDChatRoomVC::shouldDisplayTimestamp(odd, 7));
}

TEST(ChatRoomRules, SendStatusMapping) {
    // Only 1, 2 and 4 lead to a status other than delivered. Values outside 1 to 4, here 0, 5 and
    // -1, fall back to delivered, so an unknown status never looks failed or still sending.
    const std::pair<int64_t, int64_t> cases[] = {
        {1, XHMessageSendStatusSending}, {2, XHMessageSendStatusSent},      {3, XHMessageSendStatusDelivered},
        {4, XHMessageSendStatusFailed},  {0, XHMessageSendStatusDelivered}, {5, XHMessageSendStatusDelivered},
        {-1, XHMessageSendStatusDelivered},
    };
    for (auto [typed, kit] : cases) EXPECT_EQ(CDChatRoomVC::kitStatusOfMessageStatus(typed), kit) << typed;
    // Milliseconds become whole seconds by dropping the rest: 1449993600999 gives 1449993600,
    // where rounding would give 1449993601.
    EXPECT_EQ(CDChatRoomVC::getTimestampDate(1449993600999).seconds, 1449993600);
}

TEST_F(ChatRoomTest, OpeningShowsStoredMessagesAndKeepsUnreadAtZeroWhileOpen) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}, {"special", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    EXPECT_TRUE(screen->messages().empty());
    // Read once the chat is open, so anything that opening does to the badge is already in the
    // number compared below.
    const int64_t badgeBefore = badge();

    // Sent from the partner's side with an alias; the screen has to turn it into the emoji before
    // showing it.
    sendFrom(peerConv, "你好 :smile:");
    settle(screen, 1);
    ASSERT_EQ(screen->messages().size(), 1u);
    EXPECT_EQ(screen->messages()[0]->text(), "你好 😄");
    EXPECT_EQ(screen->messages()[0]->bubbleMessageType(), XHBubbleMessageTypeReceiving);
    EXPECT_EQ(screen->messages()[0]->status(), XHMessageSendStatusDelivered);
    for (const auto& room : CDStorage::sharedInstance()->getRooms()) {
        if (room->convid == conv->conversationId()) {
            EXPECT_EQ(room->unreadCount, 0);
        }
    }
    EXPECT_EQ(badge(), badgeBefore) << "a message of the shown conversation raises no badge";

    // Own text goes out with emoji as aliases and shows on the right.
    screen->didSendText("回来了 😄", "me", fnd::Date{});
    // The own message is checked at both ends: the list here keeps it as a sending bubble, and the
    // partner's inbox holds the form that travelled, with the alias in place of the emoji.
    settle(screen, 1);
    ASSERT_EQ(screen->messages().size(), 2u);
    EXPECT_EQ(screen->messages()[1]->bubbleMessageType(), XHBubbleMessageTypeSending);
    ASSERT_FALSE(inbox->received.empty());
    EXPECT_EQ(inbox->received.back()->text(), "回来了 :smile:");
}

// How the screen goes away: each way leaves the conversation, so that messages arriving
// afterwards count again.
TEST_F(ChatRoomTest, TheEnteredConversationIsClearedOnEveryWayTheChatGoesAway) {
    // The first three ways end the chat; the last two only put another screen over it, so the
    // conversation has to stay entered.
    enum class Way { BackButton, DismissedByOther, Destroyed, CoveredByProfile, DetailPushed };
    struct Case {
        const char* what;
        Way way;
        bool stillEntered;
    };
    const Case cases[] = {
        {"its back action", Way::BackButton, false},
        {"dismissed by the presenter", Way::DismissedByOther, false},
        {"destroyed without a dismissal", Way::Destroyed, false},
        {"covered by a modal screen: still in the chat", Way::CoveredByProfile, true},
        {"a detail screen pushed over it: still in the chat", Way::DetailPushed, true},
    };
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    // All passes share one conversation, so each must end with the chat gone and the conversation
    // left, or the next pass would start from a stale state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open(conv);
        EXPECT_EQ(im->hasEnteredConversationId(), conv->conversationId()) << "entered while shown";
        switch (c.way) {
            case Way::BackButton: screen->backAction(); break;
            case Way::DismissedByOther: root->dismissViewControllerAnimated(false); break;
            case Way::Destroyed: {
                // Only a weak pointer is kept, to prove that the screen really dies. The local
                // pointer, the navigation stack, the navigation controller and the old root all
                // have to be let go, since one remaining owner would keep the screen alive and the
                // case would not test destruction.
                std::weak_ptr<TQChatFromListViewController> weak = screen;
                screen.reset();
                nav->setViewControllers({}, false);
                nav.reset();
                root = std::make_shared<ui::ViewController>();
                window->setRootViewController(root);
                runFor(0.5);
                EXPECT_TRUE(weak.expired());
                break;
            }
            case Way::CoveredByProfile: screen->presentViewController(std::make_shared<ui::ViewController>(), false); break;
            case Way::DetailPushed: nav->pushViewController(std::make_shared<ui::ViewController>(), false); break;
        }
        runFor(1);
        EXPECT_EQ(im->hasEnteredConversationId().has_value(), c.stillEntered);
        // Taken after the chat has gone or been covered, so the difference is due to the one
        // message sent next: 0 while the conversation is entered, 1 once it is left.
        const int64_t before = badge();
        sendFrom(peerConv, "在吗");
        runFor(1);
        EXPECT_EQ(badge(), before + (c.stillEntered ? 0 : 1));
        // For the two covered cases the chat is still up here, and dismissing from the root takes
        // it away together with what lies over it. After the other ways nothing is presented and
        // the step is skipped.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        runFor(1);
        EXPECT_FALSE(im->hasEnteredConversationId()) << "leaving from under the modal clears it too";
    }
}

TEST_F(ChatRoomTest, PagingKeepsMessagesOfTheSameSecondAndIgnoresTheDeviceClock) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    // 30 messages in one and the same millisecond, then one that the server stamped an hour
    // ahead of this device's clock.
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000;
    for (int i = 0; i < 30; ++i)
        stored(conv, backend::TextMessage::messageWithText("m" + std::to_string(i)), "id" + std::to_string(i), t,
               other.id());
    stored(conv, backend::TextMessage::messageWithText("ahead"), "ahead", t + 3600 * 1000, other.id());

    auto screen = open(conv);
    auto texts = shownTexts(screen);
    // A page holds 20 messages. The newest is "ahead", which leaves 19 places for the same-time
    // messages, m29 down to m11.
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts.back(), "ahead") << "a refresh has no upper bound from the device clock";
    EXPECT_EQ(texts.front(), "m11");

    // The 11 messages left, m0 to m10, have the same time as m11 to m29 already shown. Paging by
    // time alone would either skip them or bring the shown ones again; the full run of 31 in order
    // rules out both.
    screen->loadMsgsWithLoadMore(true);
    settle(screen);
    texts = shownTexts(screen);
    ASSERT_EQ(texts.size(), 31u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(texts[static_cast<size_t>(i)], "m" + std::to_string(i));
    EXPECT_EQ(screen->msgs().size(), 31u) << "the stored list follows the shown one";

    // Nothing older: another page changes nothing and the screen is free again.
    screen->loadMsgsWithLoadMore(true);
    settle(screen);
    EXPECT_EQ(screen->messages().size(), 31u);
    EXPECT_FALSE(screen->isLoadingMsg());
}

TEST_F(ChatRoomTest, LoadsAskedForMeanwhileAreRetriedNotDropped) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000;
    // Stored after the screen has opened and made its first load, so only the loads asked for
    // below can bring it in.
    stored(conv, backend::TextMessage::messageWithText("late"), "late", t, other.id());
    // The three calls follow each other with no settling between them, so the later ones arrive
    // while the first is still pending. The row must still appear just once in the end, however
    // many of the loads run.
    screen->loadMsgsWithLoadMore(false);
    screen->loadMsgsWithLoadMore(false);
    screen->loadMsgsWithLoadMore(false);
    EXPECT_GE(screen->pendingLoads(), 3);
    settle(screen, 4);
    EXPECT_EQ(shownTexts(screen), std::vector<std::string>{"late"});
}

TEST_F(ChatRoomTest, AStoreThatCannotBeReadAlertsAndKeepsWhatIsShown) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000;
    stored(conv, backend::TextMessage::messageWithText("kept"), "kept", t, other.id());
    screen->loadMsgsWithLoadMore(false);
    settle(screen, 1);
    ASSERT_EQ(shownTexts(screen), std::vector<std::string>{"kept"});

    // Closed only after "kept" is on the screen, so that there is something a failed read could
    // wrongly clear.
    CDStorage::close();  // the next load finds no database
    // False asks for a refresh and true for an older page; both have to handle the failure the
    // same way.
    for (bool loadMore : {false, true}) {
        screen->loadMsgsWithLoadMore(loadMore);
        settle(screen, 1);
        auto alert = ui::AlertView::topAlert();
        ASSERT_TRUE(alert) << (loadMore ? "older page" : "refresh");
        EXPECT_EQ(alert->message(), "聊天记录读取失败");
        // The alert is answered within the pass, so that the next pass finds its own alert and not
        // this one.
        alert->tapButtonAtIndex(0);
        EXPECT_EQ(shownTexts(screen), std::vector<std::string>{"kept"}) << "a failed read applies nothing";
        EXPECT_FALSE(screen->isLoadingMsg());
    }
}

TEST_F(ChatRoomTest, UnknownKindsShowAsUnknownAndNothingIsSkipped) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    // The times below are one millisecond apart, which fixes the order of the four rows.
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000;
    stored(conv, backend::TextMessage::messageWithText("a"), "k1", t, other.id());
    stored(conv, backend::TypedMessage::withMediaType(backend::MediaType::Video), "k2", t + 1, other.id());
    stored(conv, backend::TypedMessage::withMediaType(backend::MediaType::File), "k3", t + 2, other.id());
    stored(conv, backend::TextMessage::messageWithText("b"), "k4", t + 3, other.id());
    auto screen = open(conv);
    EXPECT_EQ(shownTexts(screen), (std::vector<std::string>{"a", "未知消息", "未知消息", "b"}));
    ASSERT_EQ(screen->messages().size(), screen->msgs().size());
    // The shown list and the stored list run in parallel: the same index must lead to the same
    // message object. Leaving an unknown kind out of one of them would shift all the rows after
    // it.
    for (size_t i = 0; i < screen->messages().size(); ++i)
        EXPECT_EQ(screen->messages()[i]->orginMessage(), screen->msgs()[i]);
}

// Two pictures fail, the second is resent: the one that goes out is the second picture, from
// its own file, and the store then holds it once, under the service's id.
TEST_F(ChatRoomTest, FailedPicturesKeepTheirOwnFilesAndResendTheRightOne) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    // The pictures differ in colour and in shape, so their files differ too and the byte
    // comparison at the end can tell which one was sent.
    auto red = ui::Image::filled({40, 30}, 1, ui::Color::red());
    auto blue = ui::Image::filled({30, 40}, 1, ui::Color::blue());

    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.send");
    screen->didSendPhoto(red, "me", fnd::Date{});
    settle(screen, 1);
    // failNext covers one send, so it is set again for the second picture.
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.send");
    screen->didSendPhoto(blue, "me", fnd::Date{});
    settle(screen, 1);

    ASSERT_EQ(screen->messages().size(), 2u);
    std::vector<std::string> files;
    for (const auto& m : screen->messages()) {
        EXPECT_EQ(m->status(), XHMessageSendStatusFailed);
        // The picture's file is found through the message's id, which is why two failed messages
        // need different ids to keep their files apart.
        auto path = im->getPathByObjectId(m->orginMessage()->messageId());
        ASSERT_TRUE(path);
        ASSERT_TRUE(fnd::paths::fileExists(*path)) << "each failed picture keeps its own file";
        files.push_back(*path);
    }
    EXPECT_NE(files[0], files[1]);
    // Read before the resend, because a successful resend moves this file away from its path.
    auto blueBytes = fnd::paths::readFile(files[1]);
    ASSERT_TRUE(blueBytes);

    // Resend the second (blue) one, by its shown message.
    auto shown = screen->messages()[1];
    // Copied before the resend, as the store gives the row another id and this one is then needed
    // to show that the old entry is gone.
    const std::string tmpId = shown->orginMessage()->messageId();
    screen->didRetrySendMessage(shown, ui::IndexPath{0, 1});
    settle(screen, 2);

    ASSERT_FALSE(inbox->received.empty());
    auto got = inbox->received.back();
    ASSERT_EQ(got->mediaType(), backend::MediaType::Image);
    auto [data, error] = got->fileData();
    ASSERT_TRUE(data) << (error ? error->description : "");
    EXPECT_EQ(*data, *blueBytes) << "the resent picture is the one retried";

    EXPECT_FALSE(CDStorage::sharedInstance()->getMsgByMsgId(tmpId)) << "the row took the service's id";
    auto resent = CDStorage::sharedInstance()->getMsgByMsgId(got->messageId());
    ASSERT_TRUE(resent);
    EXPECT_TRUE(fnd::paths::fileExists(*im->getPathByObjectId(got->messageId())));
    EXPECT_FALSE(fnd::paths::fileExists(files[1])) << "the file moved to the new id";
    EXPECT_TRUE(fnd::paths::fileExists(files[0])) << "the other failed picture keeps its file";
    // The resend reuses its row: still two messages, with only the second one's status changed.
    ASSERT_EQ(screen->messages().size(), 2u);
    EXPECT_EQ(screen->messages()[0]->status(), XHMessageSendStatusFailed);
    EXPECT_NE(screen->messages()[1]->status(), XHMessageSendStatusFailed);
}

TEST_F(ChatRoomTest, AFailedResendAlertsAndLeavesTheRowFailed) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.send");
    screen->didSendText("第一次", "me", fnd::Date{});
    settle(screen, 1);
    ASSERT_EQ(screen->messages().size(), 1u);
    // The id under which the failed message is stored. It is kept to check at the end that a
    // second failure leaves the entry where it was.
    const std::string tmpId = screen->messages()[0]->orginMessage()->messageId();
    EXPECT_EQ(tmpId.size(), 24u);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "a failed send shows no alert at once";

    // The retry needs a failure of its own; the first one was used up by the first send.
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.send");
    screen->didRetrySendMessage(screen->messages()[0], ui::IndexPath{0, 0});
    settle(screen, 1);
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "未能连接聊天服务");
    alert->tapButtonAtIndex(0);
    // The retry must not add a second bubble for the same message.
    ASSERT_EQ(screen->messages().size(), 1u);
    EXPECT_EQ(screen->messages()[0]->status(), XHMessageSendStatusFailed);
    EXPECT_TRUE(CDStorage::sharedInstance()->getMsgByMsgId(tmpId));
}

TEST_F(ChatRoomTest, ALocationPickIsRefusedAloudAndSendsNothing) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    screen->didSendGeolocationsMessageWithGeolocaltions("北京", media::Location{{39.9, 116.4}});
    // The toast is already there when the call returns, with no settling in between.
    EXPECT_EQ(toastText(screen), "暂不支持发送位置");
    settle(screen, 1);
    EXPECT_TRUE(screen->messages().empty());
    EXPECT_TRUE(inbox->received.empty());
}

}  // namespace

namespace {

// An emoji from the picker goes in at the cursor (replacing a selection), the cursor stays
// right after it, and aliases typed by hand become emoji at the same time. Nothing is sent.
TEST_F(ChatRoomTest, PickedEmojiGoesInAtTheCursor) {
    struct Case {
        const char* what;
        const char* text;
        ui::TextRange selection;
        const char* after;
        long cursor;
    };
    // Positions count UTF-16 units, so 😄 takes two: after "你好" the cursor lands at 2 + 2 = 4. In
    // the last case it starts at 8, behind ":heart: ". That alias shrinks from seven units to two,
    // so the cursor ends at 2 + 1 + 2 = 5, not at 8 + 2.
    const Case cases[] = {
        {"at the end", "你好", {2, 0}, "你好😄", 4},
        {"in the middle", "你好", {1, 0}, "你😄好", 3},
        {"over a selection", "你好吗", {1, 1}, "你😄吗", 3},
        {"typed aliases turn too", ":heart: 你", {8, 0}, "\u2764\uFE0F 😄你", 5},
    };
    auto screen = open(conversation({{"type", fnd::Value(int64_t(0))}}));
    auto field = screen->messageInputView()->inputTextView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        field->setText(c.text);
        // Set after the text, since the range refers to positions in that text.
        field->setSelectedRange(c.selection);
        screen->didSendEmotion(":smile:", "me", fnd::Date{});
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->selectedRange(), (ui::TextRange{c.cursor, 0}));
    }
    settle(screen, 1);
    EXPECT_TRUE(screen->messages().empty());
    EXPECT_TRUE(inbox->received.empty());
}

// Typed texts that show nothing are not sent (the bar keeps them); others go out without their
// blank ends.
TEST_F(ChatRoomTest, BlankTextsAreNotSentAndTextsLoseTheirBlankEnds) {
    struct Case {
        const char* what;
        const char* typed;
        const char* sent;  // nullptr: nothing
    };
    // Blank covers more than spaces: tabs, line breaks, ideographic spaces and zero-width
    // characters count too. Trimming touches only the ends, so the line break inside a text stays.
    const Case cases[] = {
        {"spaces", "   ", nullptr},
        {"ideographic spaces and a tab", "\u3000\u3000\t", nullptr},
        {"zero-width characters", "\u200B\u200D\uFEFF", nullptr},
        {"line breaks only", "\n\n", nullptr},
        {"text between spaces", "  你好  ", "你好"},
        {"text with a line inside", " 第一行\n第二行 ", "第一行\n第二行"},
    };
    auto screen = open(conversation({{"type", fnd::Value(int64_t(0))}}));
    auto field = screen->messageInputView()->inputTextView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages pile up over the cases, so each pass compares with the counts it started from.
        const size_t shown = screen->messages().size(), received = inbox->received.size();
        field->setText(c.typed);
        screen->didSendText(field->text(), "me", fnd::Date{});
        settle(screen, 1);
        if (!c.sent) {
            EXPECT_EQ(screen->messages().size(), shown) << "no empty bubble";
            EXPECT_EQ(inbox->received.size(), received);
            // The refused text stays in the field exactly as typed, blanks included.
            EXPECT_EQ(field->text(), c.typed);
        } else {
            // The count has to be one higher before the last message is looked at; otherwise
            // back() could be the message of an earlier case.
            ASSERT_EQ(inbox->received.size(), received + 1);
            EXPECT_EQ(inbox->received.back()->text(), c.sent);
            ASSERT_EQ(screen->messages().size(), shown + 1);
            EXPECT_EQ(screen->messages().back()->text(), c.sent);
        }
    }
}

}  // namespace
