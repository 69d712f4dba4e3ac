#include <gtest/gtest.h>

#include <cstdlib>

#include "app/chat/room/TQChatTitleView.h"
#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/YVTimeSystem.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using chatroom::ChatRoomTest;

// What a stranger who speaks the protocol writes into his own records and messages, which the
// app itself never would: the screens keep each text inside its own place.
class ChatRoomHostileRecordTest : public ChatRoomTest {
protected:
    fnd::Dictionary plainChat() { return fnd::Dictionary{{"type", fnd::Value(int64_t(0))}, {"special", fnd::Value(int64_t(0))}}; }

    // A 64 KB right-to-left name, a gender of no look and a 10 KB title, saved on the
    // stranger's own records.
    void strangerRecords() {
        std::string name = "\u202E";
        while (name.size() + 15 < 64 * 1024) name += "很长的名字";  // the most a text of a record holds
        std::string title;
        while (title.size() < 10 * 1024) title += "称号";
        TQCustomUser(other.user).setNickname(name);
        TQCustomUser(other.user).setGender(7);
        auto skill = std::make_shared<TQSkillProperty>();
        skill->setClient(other.client);
        skill->setUserTitle(title);
        skill->setUserTitleEndDate("2099-01-01 00:00:00");
        auto saved = skill->save();
        ASSERT_TRUE(saved.ok()) << (saved.error ? saved.error->localizedDescription() : "");
        other.user->set("skillProperty", fnd::Value(std::static_pointer_cast<backend::BackendObject>(skill)));
        saved = other.user->save();
        ASSERT_TRUE(saved.ok()) << (saved.error ? saved.error->localizedDescription() : "");
        // Effects show while their end lies ahead on the server clock.
        ASSERT_TRUE(runUntil([] { return YVTimeSystem::sharedInstance()->curDateStr().has_value(); }, 5));
    }

    std::shared_ptr<XHMessageTableViewCell> cellAt(const std::shared_ptr<TQChatFromListViewController>& screen, long row) {
        auto table = screen->messageTableView();
        return table ? std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}))
                     : nullptr;
    }

    void writeShot(const char* file) {
        auto image = ui::Renderer::renderScreen(2);
        ASSERT_TRUE(image);
        std::string dir = std::getenv("CHATROOM_SHOTS") ? std::getenv("CHATROOM_SHOTS") : env.root();
        EXPECT_TRUE(image->writePNG(dir + "/" + file));
    }
};

// The chat title: the name cut inside its label, the title's text inside its pill, and the
// pill painted behind it (not white text on the white bar).
TEST_F(ChatRoomHostileRecordTest, TheTitleKeepsAHostileNameAndTitleInTheirPlaces) {
    strangerRecords();
    auto screen = open(conversation(plainChat()));
    ASSERT_TRUE(screen && nav);
    window->layoutIfNeeded();
    auto title = screen->chatTitleView();
    ASSERT_TRUE(title);
    auto info = title->userInfoView();
    ASSERT_TRUE(info);
    ASSERT_GT(info->userTitleLabel()->text().size(), 10000u);
    auto bar = nav->navigationBar();
    const ui::Rect titleFrame = uitest::frameIn(*title, bar);

    const auto name = uitest::inkOf(info->userNameLabel(), *bar);
    ASSERT_GT(name.change.pixels, 0);
    const ui::Rect nameLabel = uitest::frameIn(*info->userNameLabel(), bar);
    EXPECT_GE(nameLabel.width(), 20) << "the name keeps a few characters";
    EXPECT_GE(name.change.bounds.minX(), nameLabel.minX() - 0.5);
    EXPECT_LE(name.change.bounds.maxX(), nameLabel.maxX() + 0.5);

    const auto text = uitest::inkOf(info->userTitleLabel(), *bar);
    const auto pill = uitest::inkOf(info->userTitleBg(), *bar);
    ASSERT_GT(text.change.pixels, 0);
    ASSERT_GT(pill.change.pixels, 0) << "the pill is painted";
    const ui::Rect pillFrame = uitest::frameIn(*info->userTitleBg(), bar);
    EXPECT_GE(text.change.bounds.minX(), pillFrame.minX());
    EXPECT_LE(text.change.bounds.maxX(), pillFrame.maxX());
    EXPECT_GE(pill.change.bounds.minX(), titleFrame.minX() - 0.5);
    EXPECT_LE(pill.change.bounds.maxX(), titleFrame.maxX() + 0.5);
    EXPECT_EQ(text.pixelsIn(nameLabel), 0);
    writeShot("chat_hostile_title.png");
}

// A request to reveal with a text of two characters: its card is as wide as its two choices,
// each title whole inside its pill.
TEST_F(ChatRoomHostileRecordTest, AShortRevealGetsACardAsWideAsItsChoices) {
    auto screen = open(conversation(plainChat()));
    bool done = false;
    peerConv->sendMessage(backend::TextMessage::messageWithText("现身", {{"hasChoosed", fnd::Value(false)}}), 0,
                          [&](bool, fnd::MaybeError) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    settle(screen, 1);
    ASSERT_EQ(screen->messages().size(), 1u);
    window->layoutIfNeeded();
    auto cell = cellAt(screen, 0);
    ASSERT_TRUE(cell);
    auto bubble = cell->messageBubbleView();
    auto card = bubble->specialView();
    ASSERT_TRUE(card && !card->isHidden());
    card->layoutIfNeeded();
    EXPECT_GE(card->frame().width(), TQChatSpecialChooseView::minimumWidth());
    EXPECT_GE(card->frame().minX(), 0);
    EXPECT_LE(card->frame().maxX(), bubble->bounds().width());
    for (const auto& button : {card->showButton(), card->hidenButton()}) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->currentTitle());
        const double words = ui::textSize(button->currentTitle(), button->titleFont()).width;
        EXPECT_GE(button->titleRect().width(), words) << "the title is cut";
        EXPECT_TRUE(uitest::within(button->frame(), card->bounds()));
    }
    writeShot("chat_short_reveal.png");
}

// A voice message whose length the sender wrote below 0 reads 0''.
TEST_F(ChatRoomHostileRecordTest, AVoiceOfNegativeLengthShowsZero) {
    auto screen = open(conversation(plainChat()));
    for (double seconds : {-5.0, -0.4, 3.0}) {
        SCOPED_TRACE(seconds);
        auto voice = backend::TypedMessage::withMediaType(backend::MediaType::Audio);
        voice->setFile(fnd::Dictionary{{"url", fnd::Value("")}, {"metaData", fnd::Value(fnd::Dictionary{{"duration", fnd::Value(seconds)}})}});
        bool done = false;
        peerConv->sendMessage(voice, 0, [&](bool, fnd::MaybeError) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        settle(screen, 1);
        window->layoutIfNeeded();
        auto cell = cellAt(screen, static_cast<long>(screen->messages().size()) - 1);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->messageBubbleView()->voiceDurationLabel()->text(), seconds < 0 ? "0''" : "3''");
    }
}

}  // namespace
