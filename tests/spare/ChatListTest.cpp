/*
 * Drives a CDChatListVC over the messaging fixture and checks the rows and status bar it shows and
 * the calls its delegate gets. The fixture makes a loaded list with a Recorder as its delegate; a
 * test sends messages as the other user and then runs the loop until rows, badges or the bar
 * change. The list reacts to messages and connection changes only between appear() and
 * disappear(), so a test that waits for a reload has to appear first. The preview cases call a
 * static function and need no controller.
 */
#include <gtest/gtest.h>

#include "app/spare/chatlist/CDChatListVC.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/kinds/cell/ConversationCell.h"
#include "platform/ui/alert/AlertView.h"
#include "tests/app/chatcore/ChatCoreFixture.h"
#include "tests/spare/SpareShots.h"

namespace {

// Keeps delegate calls in order of arrival, so a test can check both the values and how many calls
// there were. A selection without a conversation is stored as an empty entry instead of being
// dropped, so it would still show up as an extra call.
class Recorder : public CDChatListVCDelegate {
public:
    void viewControllerDidSelectConv(CDChatListVC&, const std::shared_ptr<backend::ImConversation>& conv) override {
        selected.push_back(conv ? conv->conversationId() : "");
    }
    void setBadgeWithTotalUnreadCount(int64_t count) override { badges.push_back(count); }
    std::vector<std::string> selected;
    std::vector<int64_t> badges;
};

class ChatListTest : public chatcore::ChatCoreTest {
protected:
    // The delegate is set before view() is asked for, so a call made while the view is being set
    // up is recorded too. The returned view is not used here.
    void SetUp() override {
        ChatCoreTest::SetUp();
        list = std::make_shared<CDChatListVC>();
        list->chatListDelegate = recorder;
        list->view();
    }
    // Runs a whole unanimated transition in one go. Both halves are needed: the begin call alone
    // would leave the controller in the middle of appearing.
    void appear() {
        list->beginAppearanceTransition(true, false);
        list->endAppearanceTransition();
    }
    void disappear() {
        list->beginAppearanceTransition(false, false);
        list->endAppearanceTransition();
    }
    // The other user creates the conversation with both of us as members, so what is sent through
    // it arrives as a received message and counts as unread for the signed-in user.
    backend::ImConversationPtr partnerConv() {
        return createBy(other, {other.id(), me->objectId()}, fnd::Dictionary{{"type", 0}, {"special", 0}});
    }
    // Lays the table out first so that the cell reflects the current rows. Gives null when there
    // is no such cell or it is of another class, so callers assert on it before use.
    std::shared_ptr<kinds::ConversationCell> row(long i) {
        list->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<kinds::ConversationCell>(list->tableView()->cellForRowAtIndexPath({0, i}));
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<CDChatListVC> list;
};

// The steps build on one another: an empty first fetch, a reload on a message, a selection, a
// reload on the notification, and silence after the screen has gone.
TEST_F(ChatListTest, ReloadsOnReceivedMessagesAndShowsTheRoom) {
    auto conv = partnerConv();
    appear();
    EXPECT_TRUE(im->connect());
    EXPECT_FALSE(list->tableView()->tableHeaderView()) << "no bar while connected";
    runFor(0.6);  // the first fetch, half a second after appearing
    EXPECT_TRUE(list->rooms().empty());
    // An empty list still reports its total: exactly one call, with 0.
    ASSERT_EQ(recorder->badges, (std::vector<int64_t>{0}));

    sendFrom(conv, "你好 :smile:");
    ASSERT_TRUE(runUntil([&] { return list->rooms().size() == 1; }));  // reloaded on the received message
    auto cell = row(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "other的昵称");
    EXPECT_EQ(cell->messageLabel()->text(), "你好 😄");
    EXPECT_EQ(cell->unreadCount(), 1);
    EXPECT_FALSE(cell->timestampLabel()->text().empty());
    // Looks at the last badge only, so it does not matter how many reloads one message causes.
    EXPECT_EQ(recorder->badges.back(), 1);

    list->tableView()->tableDelegate()->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    EXPECT_EQ(recorder->selected, (std::vector<std::string>{conv->conversationId()}));

    // the updated-message notification reloads too
    size_t badges = recorder->badges.size();
    // The unread total need not change here, so the test waits for one more report and not for a
    // different number.
    CDNotify::sharedInstance()->postMsgNotify({});
    ASSERT_TRUE(runUntil([&] { return recorder->badges.size() > badges; }));

    // once the screen is gone, messages no longer reload it
    disappear();
    // Counted again because the notification added reports. That nothing happens cannot be waited
    // for, so the loop runs for a fixed 2 seconds, well over the half second of the first fetch.
    badges = recorder->badges.size();
    sendFrom(conv, "again");
    runFor(2);
    EXPECT_EQ(recorder->badges.size(), badges);
}

// The bar follows the messaging connection as it drops, comes back, closes and opens again,
// while the screen is shown; a hidden screen leaves it as it was.
TEST_F(ChatListTest, TheStatusBarFollowsTheConnection) {
    auto conv = partnerConv();
    appear();
    // Reads the header anew on each call, since the list switches it between null and the status
    // view.
    auto header = [&] { return list->tableView()->tableHeaderView(); };
    ASSERT_FALSE(header());

    im->imClient()->dropConnection();
    ASSERT_TRUE(runUntil([&] { return header() != nullptr; }));
    EXPECT_FALSE(im->connect());
    EXPECT_EQ(header(), list->clientStatusView());
    EXPECT_EQ(list->clientStatusView()->statusLabel()->text(), "会话断开，请检查网络");

    im->imClient()->restoreConnection();
    ASSERT_TRUE(runUntil([&] { return header() == nullptr; }));
    EXPECT_TRUE(im->connect());
    sendFrom(conv, "还在");
    ASSERT_TRUE(runUntil([&] { return list->rooms().size() == 1; }));
    EXPECT_FALSE(header()) << "messages arrive: no bar";

    bool closed = false;
    // The bar is checked right after this call, before the loop runs, so it must already be up
    // when the call returns. The later wait for the callback also keeps the captured local alive
    // until it has been used.
    im->closeWithCallback([&](bool, fnd::MaybeError) { closed = true; });
    EXPECT_EQ(header(), list->clientStatusView()) << "closing counts as disconnected at once";
    ASSERT_TRUE(runUntil([&] { return closed; }));
    EXPECT_FALSE(im->connect());

    bool opened = false;
    im->openWithClientId(me->objectId(), [&](bool, fnd::MaybeError) { opened = true; });
    ASSERT_TRUE(runUntil([&] { return opened; }));
    EXPECT_TRUE(im->connect());
    // Checked without another wait: the bar has to be gone by the time the open callback has been
    // seen.
    EXPECT_FALSE(header());

    disappear();
    im->imClient()->dropConnection();
    ASSERT_TRUE(runUntil([&] { return !im->connect(); }));
    EXPECT_FALSE(header()) << "not observed while hidden";
    // No connection change happens from here on, so the bar can only come from the list looking at
    // the current state as it appears.
    appear();
    EXPECT_EQ(header(), list->clientStatusView()) << "shown again: the bar as the connection is";
}

// Deletes through the data source, as a swipe on the row would. The room leaves both the list and
// the storage, while the one message stays stored under its conversation id. With no rows left,
// row 5 is out of range for deleting and for selecting alike.
TEST_F(ChatListTest, DeletingARowDropsTheRoomAndKeepsItsMessages) {
    auto conv = partnerConv();
    appear();
    sendFrom(conv, "one");
    ASSERT_TRUE(runUntil([&] { return list->rooms().size() == 1; }));
    list->tableView()->dataSource()->commitEditingStyle(*list->tableView(), ui::TableViewCellEditingStyle::Delete, {0, 0});
    ASSERT_TRUE(runUntil([&] { return list->rooms().empty(); }));
    EXPECT_TRUE(im->storage()->getRooms().empty());
    auto kept = im->storage()->getMsgsWithConvid(conv->conversationId(), INT64_MAX, 10);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    // an index past the rows changes nothing
    list->tableView()->dataSource()->commitEditingStyle(*list->tableView(), ui::TableViewCellEditingStyle::Delete, {0, 5});
    list->tableView()->tableDelegate()->didSelectRowAtIndexPath(*list->tableView(), {0, 5});
    EXPECT_TRUE(recorder->selected.empty());
}

TEST_F(ChatListTest, APullStopsItsSpinnerAlsoWhenTheFetchFails) {
    auto conv = partnerConv();
    sendFrom(conv, "hi");
    runFor(1);
    appear();
    runFor(0.6);
    ASSERT_EQ(list->rooms().size(), 1u);

    // Armed only after the first load has settled; an earlier conversation query would use up the
    // single failure. The unknown room inserted next makes the pull send that query.
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.queryConversations");
    im->storage()->insertRoomWithConvid("conversation-not-cached-yet");  // needs a fetch
    list->refreshControl()->pull();
    // Checked before the loop runs, while the fetch is still pending.
    EXPECT_TRUE(list->refreshControl()->isRefreshing());
    ASSERT_TRUE(runUntil([&] { return !list->refreshControl()->isRefreshing(); }));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    auto mine = alerts.back();
    EXPECT_FALSE(mine->title());
    EXPECT_FALSE(mine->message().empty());
    EXPECT_EQ(mine->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(list->rooms().size(), 1u);  // the rows stay as they were
    // visibleAlerts() is not tied to this list, so every alert is closed to keep it from staying
    // up after the test.
    for (auto& alert : alerts) alert->tapButtonWithTitle("确定");
}

// One message kind with the text it carries and the preview expected for it. The name becomes the
// suffix of the test's name, so it has to be unique and made of letters, digits or underscores.
struct PreviewCase {
    std::string name;
    backend::MediaType type;
    std::string text;
    std::string preview;
};

class ChatListPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// The text is set whatever the kind, which shows where it counts: an image with "x" still gives
// its fixed label, a location gives its text, and a video with "v" gives nothing.
TEST_P(ChatListPreviewTest, PreviewByKind) {
    auto message = backend::TypedMessage::withMediaType(GetParam().type);
    message->setText(GetParam().text);
    EXPECT_EQ(CDChatListVC::getMessageTitle(message), GetParam().preview);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChatListPreviewTest,
                         ::testing::Values(PreviewCase{"text", backend::MediaType::Text, ":+1: ok", "👍 ok"},
                                           PreviewCase{"image", backend::MediaType::Image, "x", "[图片]"},
                                           PreviewCase{"audio", backend::MediaType::Audio, "", "[语音]"},
                                           PreviewCase{"location", backend::MediaType::Location, "西湖", "西湖"},
                                           PreviewCase{"video", backend::MediaType::Video, "v", ""},
                                           PreviewCase{"file", backend::MediaType::File, "f", ""}),
                         [](const auto& info) { return info.param.name; });

TEST(ChatListPreviewEdgeTest, NoMessageNoPreview) { EXPECT_EQ(CDChatListVC::getMessageTitle(nullptr), ""); }

TEST_F(ChatListTest, PaintsTheListWithTheStatusBar) {
    auto conv = partnerConv();
    sendFrom(conv, "晚上一起吃饭吗？");
    sendFrom(conv, "[图片] 在老地方 :smile:");
    runFor(1);
    appear();
    runFor(0.6);
    // Both messages belong to one conversation, so they share a single row.
    ASSERT_EQ(list->rooms().size(), 1u);
    // The views are laid out before painting so that the cells exist and have their frames.
    list->view()->layoutIfNeeded();
    list->tableView()->layoutIfNeeded();
    spare_test::paint(*list->view(), env, "chat-service-list");
}

}  // namespace
