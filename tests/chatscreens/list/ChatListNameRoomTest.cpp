#include <gtest/gtest.h>

#include <cstdlib>

#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/YVTimeSystem.h"
#include "platform/ui/render/Renderer.h"
#include "tests/chatscreens/list/ChatListFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using chatlist::ChatListTest;

// A row of the conversation list shows whatever its partner calls himself: the name and his
// title are painted inside their own labels, cut with "…", and nothing of them reaches the
// time, the unread badge or the icons.
class ChatListNameRoomTest : public ChatListTest {
protected:
    // A peer who calls himself `name` (and, when given, holds `title`) and sends one message.
    std::string conversationWith(const std::string& peerName, const std::string& name,
                                 std::optional<std::string> title = std::nullopt, int64_t gender = 0) {
        Peer peer = makePeer(peerName);
        TQCustomUser(peer.user).setNickname(name);
        TQCustomUser(peer.user).setGender(gender);
        if (title) {
            auto skill = std::make_shared<TQSkillProperty>();
            skill->setClient(peer.client);
            skill->setUserTitle(*title);
            skill->setUserTitleEndDate("2099-01-01 00:00:00");
            auto saved = skill->save();
            EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->localizedDescription() : "");
            peer.user->set("skillProperty", fnd::Value(std::static_pointer_cast<backend::BackendObject>(skill)));
        }
        auto saved = peer.user->save();
        EXPECT_TRUE(saved.ok()) << (saved.error ? saved.error->localizedDescription() : "");
        // Effects show while their end lies ahead on the server clock.
        EXPECT_TRUE(runUntil([] { return YVTimeSystem::sharedInstance()->curDateStr().has_value(); }, 5));
        auto conv = createBy(peer, {peer.id(), me->objectId()}, {{"type", 0}, {"special", 0}});
        sendAndSettle(conv, "你好");
        return conv->conversationId();
    }

    std::shared_ptr<TQChatListCell> shownCell(const std::string& convid) {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<TQChatListCell>(
            list->chatViewTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(rowOf(convid), 1)));
    }

    // The ink of `part` keeps to `own` (its label or pill) and none of it is on `kept`.
    static void expectKeepsTo(const std::shared_ptr<ui::View>& part, const std::shared_ptr<ui::View>& own,
                              const std::shared_ptr<TQChatListCell>& cell,
                              const std::vector<std::pair<const char*, std::shared_ptr<ui::View>>>& kept) {
        const auto ink = uitest::inkOf(part, *cell);
        ASSERT_GT(ink.change.pixels, 0);
        const ui::Rect frame = uitest::frameIn(*own, cell);
        EXPECT_GE(ink.change.bounds.minX(), frame.minX() - 0.5);
        EXPECT_LE(ink.change.bounds.maxX(), frame.maxX() + 0.5);
        for (const auto& [what, view] : kept) {
            if (!view || view->isHidden() || view->bounds().isEmpty()) continue;
            EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*view, cell)), 0) << "painted over " << what;
        }
    }
};

TEST_F(ChatListNameRoomTest, NamesOfAnyLengthKeepToTheirRoom) {
    std::vector<std::pair<size_t, std::string>> rows;
    for (size_t length : {1, 15, 200}) {
        std::string name;
        for (size_t i = 0; i < length; ++i) name += i % 2 ? "长" : "名";
        rows.emplace_back(length, conversationWith("peer" + std::to_string(length), name, std::string("夜行者")));
    }
    for (const auto& [length, convid] : rows) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        auto cell = shownCell(convid);
        ASSERT_TRUE(cell);
        auto head = cell->cellHeadView();
        ASSERT_EQ(cell->cellTimeLabel()->text(), "刚刚");
        ASSERT_FALSE(cell->cellBadgeBg()->isHidden());
        expectKeepsTo(head->userNameLabel(), head->userNameLabel(), cell,
                      {{"the time", cell->cellTimeLabel()},
                       {"the badge", cell->cellBadgeBg()},
                       {"the gender icon", head->userGenderImageView()},
                       {"the title pill", head->userTitleBg()}});
        EXPECT_TRUE(uitest::within(uitest::frameIn(*head->userTitleBg(), cell),
                                   ui::Rect(0, 0, cell->cellTimeLabel()->frame().minX(), cell->bounds().height())));
    }
}

// A stranger who speaks the protocol: a 64 KB right-to-left name, a 10 KB title and a gender
// of no look. The name keeps a few characters, the title's text stays on its pill, the pill
// stays off the time, and the avatar shows a placeholder.
TEST_F(ChatListNameRoomTest, AHostileRecordKeepsToItsLabels) {
    std::string name = "\u202E";
    while (name.size() + 15 < 64 * 1024) name += "很长的名字";  // the most a text of a record holds
    std::string title;
    while (title.size() < 10 * 1024) title += "称号";
    const std::string convid = conversationWith("stranger", name, title, 7);
    auto cell = shownCell(convid);
    ASSERT_TRUE(cell);
    auto head = cell->cellHeadView();
    ASSERT_EQ(head->userTitleLabel()->text().size(), title.size());
    EXPECT_GE(head->userNameLabel()->frame().width(), 20) << "the name keeps a few characters";
    const std::vector<std::pair<const char*, std::shared_ptr<ui::View>>> kept = {
        {"the time", cell->cellTimeLabel()}, {"the badge", cell->cellBadgeBg()}, {"the gender icon", head->userGenderImageView()}};
    {
        SCOPED_TRACE("the name");
        expectKeepsTo(head->userNameLabel(), head->userNameLabel(), cell, kept);
    }
    {
        SCOPED_TRACE("the title");
        expectKeepsTo(head->userTitleLabel(), head->userTitleBg(), cell, kept);
        expectKeepsTo(head->userTitleBg(), head->userTitleBg(), cell, kept);
    }
    ASSERT_TRUE(cell->cellImageView()->image()) << "the avatar's placeholder";
    EXPECT_GT(uitest::inkOf(cell->cellImageView(), *cell).change.pixels, 0);
    auto shot = ui::Renderer::render(*window, 2);
    ASSERT_TRUE(shot);
    std::string dir = std::getenv("CHATROOM_SHOTS") ? std::getenv("CHATROOM_SHOTS") : env.root();
    EXPECT_TRUE(shot->writePNG(dir + "/chat_list_hostile.png"));
}

}  // namespace
