/*
 * Checks how a chat screen lays out its table and input bar, and how appends, prepends and
 * removals reach its message list. Updates wait in line and show in messages() and in the table's
 * row count once settle() has let them be applied, so a test asks first, settles, then compares.
 * setMessages() replaces the list directly and is paired with reloadData(). The last tests drop
 * the chat or its window and watch weak pointers, or feed the table a data source that leaves rows
 * without a message.
 */
#include <gtest/gtest.h>

#include "app/chatkit/XHKeyboardControl.h"
#include "platform/ui/app/Application.h"
#include "tests/chatkit/MessageListFixture.h"

namespace {

using chatkittest::MessageListTest;
using chatkittest::RecordingChat;
using XHMessageListTest = MessageListTest;

TEST_F(XHMessageListTest, SetUpBuildsTableBarAndInsets) {
    auto chat = showChat();
    auto table = chat->messageTableView();
    auto bar = chat->messageInputView();
    ASSERT_TRUE(table && bar);
    EXPECT_EQ(table->frame(), ui::Rect(0, 0, 320, 568));
    EXPECT_EQ(bar->frame(), ui::Rect(0, 568 - 45, 320, 45));
    // The table fills the whole screen and runs under the bar, so its bottom inset equals the
    // bar's height of 45; otherwise the last row would stay hidden behind the bar.
    EXPECT_EQ(table->contentInset(), (ui::EdgeInsets{64, 0, 45, 0}));
    EXPECT_EQ(table->backgroundColor(), ui::Color::rgb(239, 239, 239));
    EXPECT_EQ(chat->view()->backgroundColor(), ui::Color::rgb(239, 239, 239));
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    ASSERT_TRUE(table->tableHeaderView());
    EXPECT_EQ(table->tableHeaderView()->frame(), ui::Rect(0, 0, 320, 44));
    EXPECT_EQ(chat->loadMoreActivityIndicatorView()->center(), ui::Point(160, 22));
    EXPECT_EQ(chat->keyboardViewHeight(), 216);
    EXPECT_EQ(XHKeyboardControl::messageInputBarHeight(*table), 45.0f);
    // Subviews are drawn from front() to back() of this list, so the table has to come first and
    // the bar last for the bar to lie on top.
    EXPECT_EQ(chat->view()->subviews().front(), std::static_pointer_cast<ui::View>(table));
    EXPECT_EQ(chat->view()->subviews().back(), std::static_pointer_cast<ui::View>(bar));
}

TEST_F(XHMessageListTest, StyleZeroTabletAndHeaderAnswers) {
    ui::Device::currentDevice()->setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    auto tablet = std::make_shared<RecordingChat>();
    EXPECT_EQ(tablet->keyboardViewHeight(), 264);
    // The tablet idiom must not outlast this check: the chats built below expect a phone.
    ui::Device::currentDevice()->setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);

    // Style 0 gives a bar 40 high instead of 45, and the table's bottom inset has to follow it.
    auto classic = showChat([](RecordingChat& c) { c.setInputViewStyle(0); });
    EXPECT_EQ(classic->messageInputView()->frame().height(), 40);
    EXPECT_EQ(classic->messageTableView()->contentInset().bottom, 40);

    // Answering NO: no header at all; a plain controller (no answer): header, never a request.
    auto none = showChat([](RecordingChat& c) { c.loadMoreAnswer = false; });
    EXPECT_FALSE(none->messageTableView()->tableHeaderView());
    auto plain = std::make_shared<XHMessageTableViewController>();
    show(plain);
    ASSERT_TRUE(plain->messageTableView()->tableHeaderView());
}

TEST_F(XHMessageListTest, AppendPrependAndRemoveKeepOrderAndRowCount) {
    auto chat = showChat();
    auto table = chat->messageTableView();
    chat->addMessage(at("c", 600));
    // Requests pile up before any is applied: each starts from the list the one before left.
    chat->insertOldMessages({at("a", 0), at("b", 60)}, nullptr);
    // Builds on a, b, c although the screen still shows nothing; started from the shown list, this
    // append would lose the waiting prepend.
    chat->addMessage(at("d", 700));
    // An empty page in the middle of the queue must not break the chain between d and e.
    chat->insertOldMessages({}, nullptr);
    chat->addMessage(at("e", 800));
    EXPECT_TRUE(chat->messages().empty());  // nothing shown before the main queue applies it
    settle(chat);
    EXPECT_EQ(texts(chat->messages()), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);

    // Removal goes the same way: a prepend asked first moves the row, the removal follows it.
    chat->insertOldMessages({at("z", -60)}, nullptr);
    // The row is read against the shown list a, b, c, d, e, so 2 means c, though c sits at row 3
    // by the time the removal is applied, after z has gone in front.
    chat->removeMessageAtIndexPath({0, 2});  // "c" as shown now
    // Looked up after the prepend, row 5 would be e; that e survives shows the row is checked
    // against the five rows shown when the removal is asked for.
    chat->removeMessageAtIndexPath({0, 5});  // beyond the shown list: nothing
    settle(chat);
    EXPECT_EQ(texts(chat->messages()), (std::vector<std::string>{"z", "a", "b", "d", "e"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
}

// Prepends and appends alternate 30 times, giving o29 down to o0 followed by n0 up to n29, 60 rows
// in all.
TEST_F(XHMessageListTest, ManyInterleavedUpdatesLoseNothing) {
    auto chat = showChat();
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        std::string older = std::string("o").append(std::to_string(i)), newer = std::string("n").append(std::to_string(i));
        chat->insertOldMessages({at(older, -i * 1000.0)}, nullptr);
        chat->addMessage(at(newer, i * 1000.0));
        expected.insert(expected.begin(), older);
        expected.push_back(newer);
        // Runs at i = 0, 7, 14, 21 and 28, so that some requests start from a list already applied
        // and others from one still waiting.
        if (i % 7 == 0) runFor(0);  // some applied in between
    }
    settle(chat);
    EXPECT_EQ(texts(chat->messages()), expected);
    EXPECT_EQ(chat->messageTableView()->numberOfRowsInSection(0), 60);
}

TEST_F(XHMessageListTest, PrependAsksTimestampsOnTheNewListAndKeepsTheViewStill) {
    auto chat = showChat();
    XHMessageList first;
    for (int i = 0; i < 12; ++i) first.push_back(at(std::string("m").append(std::to_string(i)), 10000 + i * 400.0));
    chat->setMessages(first);
    chat->messageTableView()->reloadData();
    chat->scrollToBottomAnimated(false);
    chat->view()->layoutIfNeeded();
    auto table = chat->messageTableView();
    // Content position less scroll offset is where the row appears on screen. Row 5 of the old
    // list becomes row 25 once 20 older ones go in front.
    double anchorOnScreen = table->rectForRowAtIndexPath({0, 5}).origin.y - table->contentOffset().y;

    // An older page longer than the shown one: rows past the old list's end are asked too.
    XHMessageList older;
    for (int i = 0; i < 20; ++i) older.push_back(at(std::string("old").append(std::to_string(i)), i * 60.0));
    {
        // Drops the questions asked while the first twelve rows were laid out, so the count below
        // belongs to the prepend.
        std::lock_guard lock(chat->questionsMutex);
        chat->timestampQuestions.clear();
    }
    bool completed = false;
    chat->insertOldMessages(older, [&] { completed = true; });
    settle(chat);
    EXPECT_TRUE(completed);
    // 12 shown rows plus 20 older ones make 32, so a question with that list size was asked
    // against the merged list.
    size_t onNewList = 0;
    for (const auto& q : chat->timestampQuestions) {
        if (q.listSize != 32) continue;  // the former first row, asked once against the old list
        ++onNewList;
        // A row number from one list paired with a message from the other fails here: on the new
        // list row 20 must come with m0.
        EXPECT_EQ(q.message, chat->messages()[static_cast<size_t>(q.row)]) << "row " << q.row;
    }
    // 21 is one more than the page's 20 rows, so asking about the new rows alone would not be
    // enough.
    EXPECT_GE(onNewList, 21u);
    ASSERT_EQ(chat->messages().size(), 32u);
    // The rows that were shown stay where they were on screen.
    double after = table->rectForRowAtIndexPath({0, 25}).origin.y - table->contentOffset().y;
    EXPECT_NEAR(after, anchorOnScreen, 0.5);
    // Visible cells carry their new rows.
    for (const auto& p : table->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(p));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->indexPath(), p);
    }
}

TEST_F(XHMessageListTest, PrependOfNothingRunsTheCompletionAndMovesNothing) {
    auto chat = showChat();
    XHMessageList first;
    for (int i = 0; i < 10; ++i) first.push_back(at(std::string("m").append(std::to_string(i)), i * 400.0));
    chat->setMessages(first);
    chat->messageTableView()->reloadData();
    chat->scrollToBottomAnimated(false);
    ui::Point before = chat->messageTableView()->contentOffset();
    bool completed = false;
    // An empty page still owes its caller the completion, and the scroll offset must be exactly
    // the one read above, not merely near it.
    chat->insertOldMessages({}, [&] { completed = true; });
    settle(chat);
    EXPECT_TRUE(completed);
    EXPECT_EQ(chat->messageTableView()->contentOffset(), before);
    EXPECT_EQ(chat->messages().size(), 10u);
}

TEST_F(XHMessageListTest, SetMessagesSupersedesUpdatesInFlight) {
    auto chat = showChat();
    // Still waiting when setMessages() replaces the list; applied later, it would bring back a
    // list that holds just this message.
    chat->addMessage(at("lost", 0));
    chat->setMessages({at("x", 0), at("y", 10)});
    chat->messageTableView()->reloadData();
    // Starts from x and y, the list setMessages() put in place, so it survives while the earlier
    // append is dropped.
    chat->addMessage(at("z", 20));
    settle(chat);
    EXPECT_EQ(texts(chat->messages()), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(chat->messageTableView()->numberOfRowsInSection(0), 3);
}

TEST_F(XHMessageListTest, AddOnEmptyListScrollsItToTheBottom) {
    auto chat = showChat();
    auto table = chat->messageTableView();
    chat->scrollToBottomAnimated(false);  // empty: nothing to do
    chat->addMessage(at("hello", 0));
    settle(chat);
    runFor(1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->indexPath(), (ui::IndexPath{0, 0}));
    EXPECT_EQ(cell->backgroundColor(), ui::Color::rgb(239, 239, 239));
}

TEST_F(XHMessageListTest, AClosedChatIsFreed) {
    std::weak_ptr<RecordingChat> weak;
    {
        auto chat = showChat();
        // The shared pointer ends with the block, so afterwards the weak pointer tells whether
        // anything else still holds the chat.
        weak = chat;
        chat->addMessage(at("a", 0));
        chat->insertOldMessages({at("b", -10)}, nullptr);
        settle(chat);
        // The chat is closed with its media panel asked for and its text view holding the focus,
        // so whatever these two set up has to let go of it as well.
        chat->didSelectedMultipleMediaAction();
        chat->messageInputView()->inputTextView()->becomeFirstResponder();
        runFor(0.5);
        // Replacing the root controller takes the chat off the window; the second that follows
        // lets work already under way finish and release it.
        window->setRootViewController(std::make_shared<ui::ViewController>());
        runFor(1);
    }
    EXPECT_TRUE(weak.expired());
}

// A window dropped with the chat still on it (the app closing) takes the chat, its cells and
// their bubbles with it: nothing the chat owns keeps the chat alive.
TEST_F(XHMessageListTest, AChatWhoseWindowGoesAwayIsFreed) {
    std::weak_ptr<RecordingChat> weak;
    std::weak_ptr<XHMessageBubbleView> bubble;
    {
        auto chat = showChat();
        weak = chat;
        chat->addMessage(at("a", 0));
        settle(chat);
        auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(chat->messageTableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell && cell->window());
        bubble = cell->messageBubbleView();
        // The bubble points back at the chat that owns it through table and cell. Were that an
        // owning pointer, the ring would keep all of them alive.
        ASSERT_EQ(cell->messageBubbleView()->bubbleViewDelegate(), std::static_pointer_cast<XHMessageBubbleViewDelegate>(chat));
    }
    // The window is held by the application and by the fixture, so both have to let go of it.
    ui::Application::shared()->removeWindow(window);
    window.reset();
    runFor(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(bubble.expired());
}

// A data source with holes and rows asked for out of range leave the table working.
struct HoleySource : XHMessageTableViewControllerDataSource {
    XHMessageList list;
    XHMessagePtr messageForRowAtIndexPath(const ui::IndexPath& p) override {
        // Odd rows are the holes. A row of -1 gets past the first test, since -1 % 2 is -1, but
        // the cast turns it into a huge number that the second one stops.
        if (p.row % 2 == 1 || static_cast<size_t>(p.row) >= list.size()) return nullptr;
        return list[static_cast<size_t>(p.row)];
    }
};

TEST_F(XHMessageListTest, BadRowsAndMissingMessagesAreHarmless) {
    auto chat = showChat();
    auto source = std::make_shared<HoleySource>();
    XHMessageList list;
    // 3000 characters make a row well over 200 high, which sets a real message clearly apart from
    // the zero height of a hole.
    for (int i = 0; i < 6; ++i) list.push_back(at(std::string(3000, 'x') + std::to_string(i), i * 400.0));
    source->list = list;
    chat->setDataSource(source);
    chat->setMessages(list);
    chat->messageTableView()->reloadData();
    chat->view()->layoutIfNeeded();
    // A row without a message still counts, so the table and the list agree on 6; the hole merely
    // collapses to no height.
    EXPECT_EQ(chat->messageTableView()->numberOfRowsInSection(0), 6);
    EXPECT_EQ(chat->messageTableView()->rectForRowAtIndexPath({0, 1}).height(), 0);
    EXPECT_GT(chat->messageTableView()->rectForRowAtIndexPath({0, 0}).height(), 200);
    // -1 and 6 are the nearest rows outside 0 to 5. The call after the loop has a valid row number
    // but a section that does not exist.
    for (long row : {-1L, 6L, 1000L}) chat->removeMessageAtIndexPath({0, row});
    chat->removeMessageAtIndexPath({3, 0});
    settle(chat);
    EXPECT_EQ(chat->messages().size(), 6u);
    // A null message is dropped on the way in and leaves no empty entry in the list.
    chat->addMessage(nullptr);
    settle(chat);
    EXPECT_EQ(chat->messages().size(), 6u);
}

}  // namespace
