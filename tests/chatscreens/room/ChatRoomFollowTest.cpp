/*
 * Drives the chat screen with simulated touches and typed text, and checks by geometry that the
 * newest row stays in sight. One test runs four finger gestures through the same script: the peer
 * fills the chat, the finger acts on the newest row, then a message is received, one is sent from
 * the keyboard and another is received. The peer sends over peerConv, which the fixture sets while
 * making a conversation, so a conversation has to exist before the first peerSends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/kinds/badge/BadgeView.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using ui::TouchSimulator;

// The chat follows new messages, the partner's and one's own, whatever the finger did on the
// rows before: a row's own tap or long press must not leave the table thinking a finger still
// rests on it.
class ChatRoomFollowTest : public chatroom::ChatRoomTest {
protected:
    // Returns once the peer's send has called back, which tells nothing about the screen yet:
    // callers settle before they look at rows.
    void peerSends(const std::string& text) {
        bool done = false;
        peerConv->sendMessage(backend::TextMessage::messageWithText(text, {}), 0,
                              [&](bool, fnd::MaybeError) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    // Null when the table gives no cell of this class for the row, so the caller asserts the
    // result before acting on it.
    std::shared_ptr<XHMessageTableViewCell> cellAt(const std::shared_ptr<TQChatFromListViewController>& screen,
                                                   size_t row) {
        auto table = screen->messageTableView();
        return std::dynamic_pointer_cast<XHMessageTableViewCell>(
            table->cellForRowAtIndexPath({0, static_cast<long>(row)}));
    }

    // The newest row lies whole between the navigation bar and the input bar.
    ::testing::AssertionResult newestInView(const std::shared_ptr<TQChatFromListViewController>& screen,
                                            const std::string& text) {
        auto table = screen->messageTableView();
        const auto& messages = screen->messages();
        // Checked before any geometry, so that the rectangle measured below belongs to the
        // expected message and back() is not called on an empty list.
        if (messages.empty() || messages.back()->text() != text)
            return ::testing::AssertionFailure() << "the newest message is not \"" << text << "\"";
        const long row = static_cast<long>(messages.size()) - 1;
        // A null target view converts to window coordinates, which puts the row and the input bar
        // in one space where their edges can be compared.
        ui::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath({0, row}), nullptr);
        ui::Rect bar = screen->messageInputView()->convertRectToView(screen->messageInputView()->bounds(), nullptr);
        // Half a point of slack for rounding at both ends: with the bar starting at 600, a row
        // ending at 600.5 passes and one ending at 600.6 fails; a row may start no higher than
        // 63.5.
        if (rect.maxY() > bar.minY() + 0.5 || rect.minY() < 64 - 0.5)
            return ::testing::AssertionFailure() << "the newest row spans " << rect.minY() << "…" << rect.maxY()
                                                 << ", the input bar starts at " << bar.minY();
        return ::testing::AssertionSuccess();
    }
};

// The action returns void because ASSERT_TRUE inside it needs that; a failed assertion there
// leaves the action only, not the test that called it.
struct FingerCase {
    const char* what;
    // Acts on the newest row, a received one that shows its time.
    std::function<void(const std::shared_ptr<XHMessageTableViewCell>&)> act;
};

TEST_F(ChatRoomFollowTest, NewMessagesStayInViewAfterATapOrALongPressOnARow) {
    const FingerCase cases[] = {
        {"a tap on the bubble",
         [](const std::shared_ptr<XHMessageTableViewCell>& cell) {
             ASSERT_TRUE(TouchSimulator::tap(cell->messageBubbleView()->bubbleImageView()));
         }},
        {"a tap on the blank beside the bubble",
         [](const std::shared_ptr<XHMessageTableViewCell>& cell) {
             auto bubble = cell->messageBubbleView()->bubbleImageView();
             ui::Rect b = bubble->convertRectToView(bubble->bounds(), nullptr);
             // The height is the middle of the bubble, so the tap lands on this row; x is a fixed
             // window position, not derived from the bubble's width.
             ASSERT_TRUE(TouchSimulator::tap(cell->window(), {300, b.midY()}));
         }},
        {"a tap on the time",
         [](const std::shared_ptr<XHMessageTableViewCell>& cell) {
             auto time = cell->timestampLabel();
             ASSERT_TRUE(time && !time->isHidden());
             ASSERT_TRUE(TouchSimulator::tap(time));
         }},
        {"a long press on the bubble for the copy menu",
         [](const std::shared_ptr<XHMessageTableViewCell>& cell) {
             ASSERT_TRUE(TouchSimulator::longPress(cell->messageBubbleView()->bubbleImageView(), 1.0));
             // Shows that the menu really opened, without which the later check that it went would
             // prove nothing.
             EXPECT_TRUE(ui::MenuController::sharedMenuController()->isMenuVisible());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open(conversation({{"type", fnd::Value(int64_t(0))}}));
        for (int i = 1; i <= 8; ++i) peerSends("第" + std::to_string(i) + "条");
        // Long enough after the others that the last one shows its time.
        runFor(200);
        peerSends("隔了一会儿");
        settle(screen, 1);
        // Holds before the gesture too, so a failure further down can be put on what the finger
        // did.
        ASSERT_TRUE(newestInView(screen, "隔了一会儿"));
        auto cell = cellAt(screen, screen->messages().size() - 1);
        ASSERT_TRUE(cell);

        c.act(cell);
        settle(screen, 1);
        EXPECT_FALSE(screen->messageTableView()->isTracking()) << "no finger is on the table";

        peerSends("又来一条");
        settle(screen, 1);
        EXPECT_TRUE(newestInView(screen, "又来一条")) << "the partner's message";

        // One's own, typed and sent from the keyboard.
        ASSERT_TRUE(TouchSimulator::tap(screen->messageInputView()->inputTextView()));
        settle(screen, 1);
        // The copy menu belonged to the pressed row: it must not stay over the newest rows.
        EXPECT_FALSE(ui::MenuController::sharedMenuController()->isMenuVisible()) << "the copy menu went";
        ASSERT_TRUE(ui::KeyboardTester::type("我回一句"));
        ASSERT_TRUE(ui::KeyboardTester::pressSend());
        settle(screen, 1);
        // The input bar is measured afresh on each call, so with the keyboard up the row has to
        // clear the bar where it stands now.
        EXPECT_TRUE(newestInView(screen, "我回一句")) << "one's own message over the keyboard";

        peerSends("再来一条");
        settle(screen, 1);
        EXPECT_TRUE(newestInView(screen, "再来一条")) << "the partner's message over the keyboard";

        // The next round presents a new chat on the same root, so this one has to be gone first.
        root->dismissViewControllerAnimated(false);
        runFor(2.5);
    }
}

}  // namespace
