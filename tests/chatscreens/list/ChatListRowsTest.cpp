#include <gtest/gtest.h>

#include "app/model/TQCustomUser.h"
#include "app/service/chat/CDCache.h"
#include "app/service/chat/CDStorage.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingStore.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/ui/image/Image.h"
#include "tests/chatscreens/list/ChatListFixture.h"

namespace {

using chatlist::ChatListTest;

// The rooms are listed from the store: a room row without messages is enough to list one.
class ChatListRowsTest : public ChatListTest {
protected:
    backend::ImConversationPtr listed(fnd::Dictionary attrs) {
        auto conv = conversationFromOther(std::move(attrs));
        im->storage()->insertRoomWithConvid(conv->conversationId());
        refresh();
        return conv;
    }
    // A conversation the service no longer makes (a partner who is no user, oneself alone), as
    // an older store may hold it.
    backend::ImConversationPtr planted(const std::string& id, std::vector<std::string> members) {
        backend::Json c{{"objectId", id}, {"name", nullptr}, {"m", members}, {"attr", {{"type", 0}}},
                        {"c", me->objectId()}, {"createdAt", 1.0}, {"updatedAt", 1.0}};
        auto service = backend::embeddedService();
        std::lock_guard lock(service->lock());
        EXPECT_FALSE(backend::MessagingStore(service->db()).insertConversation(c));
        return im->imClient()->conversationFromJson(c);
    }
    fnd::Array ids(std::vector<std::string> v) {
        fnd::Array a;
        for (auto& s : v) a.push_back(fnd::Value(s));
        return a;
    }
};

// A shapeshifted chat shows the activity's snapshot of its author only while the author
// still holds that card; otherwise the partner as he is now.
TEST_F(ChatListRowsTest, StoredIdentityOfAShapeshiftedRoomOrThePartnersOwn) {
    const std::string meId = me->objectId(), otherId = other.id();
    auto snapshot = [&](fnd::Dictionary changes) {
        fnd::Dictionary attrs{{"type", 0},
                              {"special", 1},
                              {"creatorId", otherId},
                              {"specialConvId", ids({"act1", meId, otherId})},
                              {"aName", "九尾猫#0420"},
                              {"aTitle", "夜行者"},
                              {"avatarStr", "card_figure_3"}};
        for (const auto& [k, v] : changes) attrs.set(k, v);
        return attrs;
    };
    struct Case {
        const char* what;
        fnd::Dictionary attrs;
        std::string name;
        std::string title;
        std::string avatar;  // bundle image; empty: a remote picture (placeholder meanwhile)
    };
    const std::vector<Case> cases = {
        {"the author's snapshot", snapshot({}), "九尾猫#0420", "夜行者", "card_figure_3"},
        {"the author changed card", snapshot({{"aName", "九尾猫#9999"}}), "九尾猫#0420", "", "card_figure_7"},
        {"I am the author", snapshot({{"creatorId", meId}}), "九尾猫#0420", "", "card_figure_7"},
        {"the author is not in the ids", snapshot({{"specialConvId", ids({"act1", meId, "someone"})}}), "九尾猫#0420",
         "", "card_figure_7"},
        {"revealed", snapshot({{"showSpecial", true}}), "other的昵称", "", ""},
        // Values this app never writes count as shapeshifted, as in the chat itself.
        {"special 2", snapshot({{"special", 2}}), "九尾猫#0420", "夜行者", "card_figure_3"},
        {"special as text", snapshot({{"special", "yes"}}), "九尾猫#0420", "夜行者", "card_figure_3"},
        {"special as YES", snapshot({{"special", true}}), "九尾猫#0420", "夜行者", "card_figure_3"},
        {"showSpecial as text", snapshot({{"showSpecial", "yes"}}), "九尾猫#0420", "夜行者", "card_figure_3"},
        {"a normal chat", fnd::Dictionary{{"type", 0}, {"special", 0}}, "other的昵称", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto conv = listed(c.attrs);
        auto cell = cellOf(conv->conversationId());
        ASSERT_TRUE(cell);
        auto head = cell->cellHeadView();
        EXPECT_EQ(head->userNameLabel()->text(), c.name);
        EXPECT_EQ(head->userTitleLabel()->text(), c.title);
        if (!c.avatar.empty()) EXPECT_EQ(cell->cellImageView()->image(), ui::Image::named(c.avatar));
        else EXPECT_EQ(cell->cellImageView()->image(), ui::Image::named("mine_head-image_male"));
        // A room without messages: no preview, no time, the badge place of no time.
        EXPECT_EQ(cell->cellFootLabel()->text(), "");
        EXPECT_EQ(cell->cellTimeLabel()->text(), "");
        EXPECT_EQ(cell->cellBadgeLabelBottomConstraint()->constant(), 22);
    }
}

// Whatever a peer wrote into a conversation, the row shows and nothing breaks.
TEST_F(ChatListRowsTest, HostileRoomsShowARowAndOpenWithoutCrashing) {
    fnd::Dictionary nested{{"x", 1}};
    struct Case {
        const char* what;
        fnd::Dictionary attrs;
    };
    const std::vector<Case> cases = {
        {"no attributes", fnd::Dictionary{}},
        {"wrong types", fnd::Dictionary{{"special", "yes"},
                                        {"showSpecial", fnd::Value(fnd::Array{})},
                                        {"creatorId", 42},
                                        {"specialConvId", "act1"},
                                        {"aName", fnd::Value(nested)},
                                        {"aTitle", 3.5},
                                        {"avatarStr", fnd::Value(fnd::Array{fnd::Value(1)})},
                                        {"isNew", "maybe"}}},
        {"shapeshifted with bad ids",
         fnd::Dictionary{{"special", 1}, {"creatorId", other.id()}, {"specialConvId", fnd::Value(fnd::Array{
                                                                                          fnd::Value(1), fnd::Value(2)})},
                         {"aName", "九尾猫#0420"}, {"avatarStr", "../../etc/passwd"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto conv = listed(c.attrs);
        auto cell = cellOf(conv->conversationId());
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->cellHeadView()->userNameLabel()->text().empty());
        tapRow(1, rowOf(conv->conversationId()));
        EXPECT_TRUE(nav->presentedViewController());
        closeChat();
    }

    // A partner that does not exist.
    auto ghost = planted("ghostConv", {me->objectId(), "ghostUser0001"});
    im->storage()->insertRoomWithConvid(ghost->conversationId());
    refresh();
    ASSERT_GE(rowOf(ghost->conversationId()), 0);
    auto cell = cellOf(ghost->conversationId());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->cellFootLabel()->text(), "");
}

TEST_F(ChatListRowsTest, AChatWithOneselfIsRefused) {
    auto mine = planted("selfConv", {me->objectId()});
    im->storage()->insertRoomWithConvid(mine->conversationId());
    setBadge(2);
    refresh();
    long row = rowOf(mine->conversationId());
    ASSERT_GE(row, 0);
    list->didSelectRowAtIndexPath(*list->chatViewTableView(), ui::IndexPath::forRow(row, 1));
    auto toast = kinds::ProgressHud::top(list->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->labelText(), "无法与自己私聊");
    runFor(1);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_FALSE(im->hasEnteredConversationId());
    EXPECT_EQ(badge(), 2);
}

// Deleting takes the room off the list and the user's conversation list; its messages stay,
// and the room comes back with the next message.
TEST_F(ChatListRowsTest, ADeletedRoomKeepsItsMessagesAndComesBack) {
    auto conv = conversationFromOther({{"type", 0}, {"special", 0}});
    sendAndSettle(conv, "还在吗");
    const std::string convid = conv->conversationId();
    ASSERT_GE(rowOf(convid), 0);
    auto holds = [&] {
        for (const auto& v : TQCustomUser(me).convArray())
            if (v.isString() && v.asString() == convid) return true;
        return false;
    };
    EXPECT_TRUE(holds());

    EXPECT_FALSE(list->canEditRowAtIndexPath(*list->chatViewTableView(), ui::IndexPath::forRow(0, 0)));
    EXPECT_TRUE(list->canEditRowAtIndexPath(*list->chatViewTableView(), ui::IndexPath::forRow(rowOf(convid), 1)));
    list->commitEditingStyle(*list->chatViewTableView(), ui::TableViewCellEditingStyle::Delete,
                             ui::IndexPath::forRow(rowOf(convid), 1));
    runFor(1);
    EXPECT_LT(rowOf(convid), 0);
    EXPECT_FALSE(holds());
    auto kept = im->storage()->getMsgsWithConvid(convid, INT64_MAX, 10);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);

    sendAndSettle(conv, "我又来了");
    ASSERT_GE(rowOf(convid), 0);
    EXPECT_EQ(roomOf(convid)->unreadCount, 1);
    EXPECT_EQ(cellOf(convid)->cellFootLabel()->text(), "我又来了");
    EXPECT_TRUE(holds());
}

}  // namespace

namespace {

// The first row leads to the interaction notifications once their scene exists; before, the
// tap does nothing.
TEST_F(ChatListRowsTest, TheInteractionRowOpensTheNotificationsWhenTheyExist) {
    tapRow(0, 0);
    EXPECT_EQ(nav->topViewController(), list);
    EXPECT_FALSE(nav->presentedViewController());

    ui::Storyboard::named("Main").value->addScene(TQMainChatViewController::kNotificationScene,
                                                  [] { return std::make_shared<ui::ViewController>(); });
    tapRow(0, 0);
    EXPECT_NE(nav->topViewController(), list);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

}  // namespace

namespace {

using chatlist::ChatListTest;

// Refreshes overlap when messages come in quick succession: an earlier one still waiting for
// a partner's record must not land after a later one and put back an older list.
TEST_F(ChatListTest, AnEarlierRefreshNeverReplacesALaterOne) {
    auto third = makePeer("third");
    auto conv = findOrCreate(third.id(), fnd::Dictionary{{"type", 0}, {"special", 0}}).conv;
    ASSERT_TRUE(conv);
    const std::string convid = conv->conversationId();
    im->registerConvs({conv});  // as its first received message does
    auto storage = im->storage();
    storage->insertRoomWithConvid(convid);
    int64_t time = 1'800'000'000'000;
    auto arrive = [&](const std::string& text) {
        auto msg = backend::TextMessage::messageWithText(text);
        msg->setConversationId(convid);
        msg->setMessageId("msg-" + std::to_string(time));
        msg->setSendTimestamp(++time);
        msg->setClientId(third.id());
        ASSERT_GT(storage->insertMsg(*msg), 0);
        storage->incrementUnreadWithConvid(convid);
        list->refreshData();
    };
    // The first two refreshes wait for the partner's record from the server...
    arrive("一");
    arrive("二");
    // ...which another screen caches meanwhile, so the third refresh answers at once.
    ASSERT_FALSE(CDCache::lookupUser(third.id()));
    CDCache::registerUser(third.user);
    arrive("三");
    runFor(2);

    ASSERT_TRUE(roomOf(convid));
    EXPECT_EQ(roomOf(convid)->unreadCount, 3);
    EXPECT_EQ(cellOf(convid)->cellFootLabel()->text(), "三");
}

}  // namespace
