/*
 * Drives a conversation list shown in a window and checks how one stored badge number is split
 * between chat rooms and the interaction row. Messages go through the chat service and raise both
 * the counter and the room's unread, while setBadge overwrites the counter alone, which is how the
 * tests stage pushes or a counter that disagrees with the rooms. The interaction row is expected
 * to show the counter minus the unread of the rooms. Tests must let the run loop turn after an
 * action before reading the result, which the fixture's helpers do. One test leaves the numbers
 * and inspects rendered pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/service/chat/CDStorage.h"
#include "platform/media/sounds/SystemSounds.h"
#include "platform/ui/render/Renderer.h"
#include "tests/chatscreens/list/ChatListFixture.h"

namespace {

using chatlist::ChatListTest;
using chatlist::RecordingChatScreen;

// Expected foot text of the interaction row. Zero is written out too: 0 gives "你有0条提醒", not an
// empty text.
std::string interactionText(int64_t n) { return "你有" + std::to_string(n) + "条提醒"; }

// Section 0 holds the interaction row and section 1 the rooms. With no room the chat share is 0,
// so 3 - 0 = 3 lands on the interaction row.
TEST_F(ChatListTest, WithNoRoomsOnlyTheInteractionRowShowsTheWholeBadge) {
    setBadge(3);
    refresh();
    EXPECT_TRUE(list->rooms().empty());
    EXPECT_EQ(list->chatUnreadNum(), 0);
    EXPECT_EQ(list->numberOfRowsInSection(*list->chatViewTableView(), 0), 1);
    EXPECT_EQ(list->numberOfRowsInSection(*list->chatViewTableView(), 1), 0);
    auto row = cellAt(0, 0);
    EXPECT_EQ(row->cellHeadView()->userNameLabel()->text(), "互动提醒");
    EXPECT_EQ(row->cellFootLabel()->text(), interactionText(3));
    EXPECT_EQ(row->cellBadgeLabel()->text(), "3");
    EXPECT_EQ(nav->tabBarItem()->badgeValue(), "3");
}

// Nothing here calls refresh(), so the new counts and cell texts have to come from the list's own
// reaction to the incoming messages.
TEST_F(ChatListTest, AMessageWhileShownRaisesBadgeAndUnreadAndSounds) {
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}});
    sendAndSettle(conv, "你好:smile:");
    sendAndSettle(conv, "在吗");

    auto sounds = media::SystemSounds::played();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), TQMainChatViewController::kReceivedMessageSound), 2);
    EXPECT_EQ(badge(), 2);
    auto room = roomOf(conv->conversationId());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->unreadCount, 2);
    EXPECT_EQ(list->chatUnreadNum(), 2);
    EXPECT_EQ(nav->tabBarItem()->badgeValue(), "2");
    auto cell = cellOf(conv->conversationId());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->cellFootLabel()->text(), "在吗");
    EXPECT_EQ(cell->cellBadgeLabel()->text(), "2");
    // 10 is the badge's place when the row shows a time; without one it would be 22.
    EXPECT_EQ(cell->cellBadgeLabelBottomConstraint()->constant(), 10);
    EXPECT_EQ(cell->cellTimeLabel()->text(), "刚刚");
    EXPECT_EQ(cell->cellHeadView()->userNameLabel()->text(), "other的昵称");
    // All of the badge is chat: the interaction row has nothing.
    EXPECT_EQ(cellAt(0, 0)->cellFootLabel()->text(), interactionText(0));
    EXPECT_TRUE(cellAt(0, 0)->cellBadgeBg()->isHidden());
}

// The installation badge is the single counter: received chat messages plus interaction
// pushes. Entering a room takes its unread off, and never below 0; the interaction row shows
// what is not chat, never below 0.
TEST_F(ChatListTest, EnteringARoomLowersTheBadgeByItsUnreadNeverBelowZero) {
    struct Case {
        const char* what;
        int messages;
        int64_t badgeBefore;  // set after the messages arrived (pushes, or a drifted counter)
        int64_t interaction;
        int64_t badgeAfter;
    };
    // Interaction is max(0, badgeBefore - unread), and entering the room leaves the same number.
    // Two messages with the counter at 5 give 5 - 2 = 3; three messages with the counter at 1
    // would give -2 and stop at 0.
    const std::vector<Case> cases = {
        {"pushes beside the chat", 2, 5, 3, 3},
        {"a counter behind the chat", 3, 1, 0, 0},
        {"a read room", 0, 4, 4, 4},
        {"nothing at all", 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto conv = conversationFromOther({{"type", 0}, {"special", 0}, {"aId", c.what}});
        // Without a message nothing has created the room row, so it is inserted by hand; otherwise
        // rowOf would return -1.
        if (c.messages == 0) im->storage()->insertRoomWithConvid(conv->conversationId());
        for (int i = 0; i < c.messages; ++i) sendAndSettle(conv, "第" + std::to_string(i) + "条");
        // Must follow the messages, since their arrival raises the counter as well and would shift
        // a value set earlier.
        setBadge(c.badgeBefore);
        refresh();
        EXPECT_EQ(cellAt(0, 0)->cellFootLabel()->text(), interactionText(c.interaction));
        EXPECT_EQ(list->interactionCount(), c.interaction);

        long row = rowOf(conv->conversationId());
        ASSERT_GE(row, 0);
        tapRow(1, row);
        // The chat is presented as a navigation controller of its own, not pushed on the list's,
        // so the recording screen is looked up on top of the presented one.
        auto presented = std::dynamic_pointer_cast<ui::NavigationController>(nav->presentedViewController());
        ASSERT_TRUE(presented);
        auto screen = std::dynamic_pointer_cast<RecordingChatScreen>(presented->topViewController());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->conv);
        EXPECT_EQ(screen->conv->conversationId(), conv->conversationId());
        EXPECT_EQ(im->hasEnteredConversationId(), conv->conversationId());
        EXPECT_EQ(badge(), c.badgeAfter);
        // The saved value is what the server has.
        backend::PushInstallation::currentInstallation()->refresh();
        EXPECT_EQ(badge(), c.badgeAfter);

        // The chat clears the room's unread when it is read; then the list shows it.
        im->storage()->clearUnreadWithConvid(conv->conversationId());
        // Also resets the entered conversation id, which would otherwise still name this case's
        // room while the next one runs.
        closeChat();
        list->viewDidAppear(false);
        runFor(1);
        EXPECT_EQ(roomOf(conv->conversationId())->unreadCount, 0);
    }
}

// A badge of one, two or three characters is painted as one red pill as wide as its badge:
// red from its left end to its right, with no column of the cell's white between.
TEST_F(ChatListTest, ABadgeOfAnyLengthIsOneRedPill) {
    // There are no rooms in this test, so the whole count goes to the interaction row. The three
    // values cover the three badge widths, and 150 is capped to "99+".
    for (const auto& [count, text] : std::vector<std::pair<int64_t, std::string>>{{7, "7"}, {32, "32"}, {150, "99+"}}) {
        SCOPED_TRACE(text);
        setBadge(count);
        refresh();
        window->layoutIfNeeded();
        // Asks the table for the cell it is showing. cellAt goes to the controller instead, and
        // the frame and pixels below need the cell that sits in the window.
        auto cell = std::dynamic_pointer_cast<TQChatListCell>(
            list->chatViewTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->cellBadgeLabel()->text(), text);
        auto screen = ui::Renderer::render(*window, 2);
        ASSERT_TRUE(screen);
        if (const char* dir = std::getenv("CHATROOM_SHOTS")) screen->writePNG(std::string(dir) + "/chat_list_badge_" + text + ".png");
        const ui::Rect badge = cell->cellBadgeBg()->convertRectToView(cell->cellBadgeBg()->bounds(), window);
        // White has high green and blue, so neither the digits nor the cell's background pass as
        // red; the loose limits still accept slightly blended edge pixels.
        auto red = [&](int x, int y) {
            const ui::Color c = screen->colorAt(x, y);
            return c.r > 0.75 && c.g < 0.5 && c.b < 0.5;
        };
        // The start values lie beyond both ends, so a badge without a red pixel fails both edge
        // checks at the bottom.
        int left = 1 << 30, right = -1, emptyColumns = 0;
        // The render has scale 2, so points are doubled to get pixel columns and rows.
        const int x0 = static_cast<int>(badge.minX() * 2), x1 = static_cast<int>(badge.maxX() * 2);
        const int y0 = static_cast<int>(badge.minY() * 2), y1 = static_cast<int>(badge.maxY() * 2);
        for (int x = x0; x < x1; ++x) {
            bool any = false;
            // One red pixel is enough for a column, so a white digit is no gap as long as red
            // shows above or below it.
            for (int y = y0; y < y1; ++y) any = any || red(x, y);
            if (any) {
                left = std::min(left, x);
                right = std::max(right, x);
            } else if (x > x0 + 2 && x < x1 - 3) {
                // The outermost columns are spared for the rounded ends. A 16 point badge starting
                // at 0 spans pixels 0 to 31; gaps count from 3 to 28, and red must begin by 2 and
                // reach at least 29.
                ++emptyColumns;
            }
        }
        EXPECT_EQ(emptyColumns, 0) << "a gap splits the pill";
        EXPECT_LE(left, x0 + 2);
        EXPECT_GE(right, x1 - 3);
    }
}

// The entered conversation id decides whether a message counts. Tapping takes the badge from 1 to
// 0, the second message leaves it there, and after closeChat clears the id the third raises it to
// 1.
TEST_F(ChatListTest, AMessageOfTheEnteredRoomDoesNotRaiseTheBadge) {
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}});
    sendAndSettle(conv, "一");
    ASSERT_EQ(badge(), 1);
    tapRow(1, rowOf(conv->conversationId()));
    EXPECT_EQ(badge(), 0);
    sendAndSettle(conv, "二");
    EXPECT_EQ(badge(), 0);
    closeChat();
    sendAndSettle(conv, "三");
    EXPECT_EQ(badge(), 1);
}

}  // namespace

namespace {

// A remote notification can ask the list to refresh before its view ever loaded.
TEST_F(ChatListTest, ARefreshBeforeTheViewLoadedDoesNothing) {
    // A second controller beside the fixture's list. It is never put in a window, so nothing has
    // loaded its view.
    auto fresh = ui::Storyboard::named("Main").value->instantiate<TQMainChatViewController>();
    ASSERT_TRUE(fresh);
    fresh->refreshData();
    fresh->pullRefreshChatList();
    // Gives work that either call may have queued the time to run before the rooms are checked.
    runFor(1);
    EXPECT_TRUE(fresh->rooms().empty());
}

}  // namespace
