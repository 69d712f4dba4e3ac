#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "app/chat/room/TQChatTitleView.h"
#include "app/model/TQCustomUser.h"
#include "platform/ui/controller/NavigationBar.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

constexpr double kScale = 2;

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string kRightToLeftOverride = "\u202E";

struct TitleCase {
    std::string name;
    std::string nickname;  // what the partner calls himself
    std::string location;  // and where he says he is
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

const TitleCase kTitleCases[] = {
    {"long_override", kRightToLeftOverride + repeated("长", 21800), "北京"},
    {"override", kRightToLeftOverride + "abc名字def", "北京"},
    {"long_latin", repeated("W", 3000), repeated("Far", 800)},
    {"emoji", repeated("😀👨‍👩‍👧‍👦🏳️‍🌈", 200), kRightToLeftOverride + repeated("远", 900)},
    {"empty", "", ""},
    {"plain", "小明", "上海"},
};

class ChatRoomTitleTest : public chatroom::ChatRoomTest, public ::testing::WithParamInterface<TitleCase> {
protected:
    fnd::Dictionary plainChat() { return fnd::Dictionary{{"type", fnd::Value(int64_t(0))}, {"special", fnd::Value(int64_t(0))}}; }

    // The partner names himself (before the chat has ever looked him up).
    void partnerCalls(const TitleCase& c) {
        TQCustomUser fields(other.user);
        fields.setNickname(c.nickname);
        fields.setLocationStr(c.location);
        auto saved = other.user->save();
        ASSERT_TRUE(saved.ok()) << (saved.error ? saved.error->localizedDescription() : "");
    }
};

// Whatever the partner calls himself, the title stays in the room between the bar's buttons,
// draws nothing outside it, and a tap on 返回 leaves the chat.
TEST_P(ChatRoomTitleTest, BackLeavesTheChatUnderAnyName) {
    const TitleCase& c = GetParam();
    partnerCalls(c);
    auto screen = open(conversation(plainChat()));
    ASSERT_TRUE(screen && nav);
    window->layoutIfNeeded();
    auto bar = nav->navigationBar();
    auto title = screen->chatTitleView();
    ASSERT_TRUE(bar && title);
    ASSERT_EQ(title->superview(), bar);
    ASSERT_FALSE(bar->itemViews().empty());
    auto back = bar->itemViews().front();  // the chat's "返回"
    ASSERT_TRUE(bar->titleRoom());

    // Between the buttons, centred when it fits.
    ui::Rect frame = title->frame();
    EXPECT_GE(frame.x(), back->frame().maxX());
    EXPECT_LE(frame.maxX(), bar->bounds().width());
    EXPECT_LE(frame.width(), bar->titleRoom()->width());
    if (frame.width() < bar->titleRoom()->width() - 1) {
        EXPECT_NEAR(frame.midX(), bar->bounds().midX(), 0.5);
    }
    // The name and the place are cut to the title's width.
    if (auto info = title->userInfoView()) {
        EXPECT_LE(info->frame().maxX(), frame.width() + 0.5);
        if (auto label = info->userNameLabel()) {
            EXPECT_LE(label->convertRectToView(label->bounds(), title).maxX(), frame.width() + 0.5);
        }
    }
    if (auto location = title->locInfoView()) {
        EXPECT_LE(location->frame().maxX(), frame.width() + 0.5);
    }

    // The place line shows a pin only with a place beside it: without one it paints nothing.
    if (auto location = title->locInfoView()) {
        auto withPlace = ui::Renderer::renderScreen(kScale);
        location->setHidden(true);
        auto withoutPlace = ui::Renderer::renderScreen(kScale);
        location->setHidden(false);
        ASSERT_TRUE(withPlace && withoutPlace);
        int painted = 0;
        for (int y = 0; y < withPlace->pixelHeight(); ++y)
            for (int x = 0; x < withPlace->pixelWidth(); ++x) painted += !(withPlace->colorAt(x, y) == withoutPlace->colorAt(x, y));
        EXPECT_EQ(painted > 0, !c.location.empty()) << painted << " pixels of the place line";
    }

    // Nothing of the title reaches past its frame: the bar looks the same outside it with the
    // title shown and hidden.
    auto shown = ui::Renderer::renderScreen(kScale);
    title->setHidden(true);
    auto hidden = ui::Renderer::renderScreen(kScale);
    title->setHidden(false);
    ASSERT_TRUE(shown && hidden);
    ui::Rect onScreen = bar->convertRectToView(frame, nullptr);
    ui::Rect barOnScreen = bar->convertRectToView(bar->bounds(), nullptr);
    int differing = 0;
    for (int y = int(barOnScreen.y() * kScale); y < int(barOnScreen.maxY() * kScale); ++y)
        for (int x = 0; x < int(barOnScreen.maxX() * kScale); ++x) {
            if (x >= int(std::floor(onScreen.x() * kScale)) && x < int(std::ceil(onScreen.maxX() * kScale)) &&
                y >= int(std::floor(onScreen.y() * kScale)) && y < int(std::ceil(onScreen.maxY() * kScale)))
                continue;
            ui::Color a = shown->colorAt(x, y), b = hidden->colorAt(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.01) ++differing;
        }
    EXPECT_EQ(differing, 0);
    std::string dir = std::getenv("CHATROOM_SHOTS") ? std::getenv("CHATROOM_SHOTS") : env.root();
    shown->writePNG(dir + "/chat_title_" + c.name + ".png");

    // The finger on 返回 reaches it, and the chat goes.
    ASSERT_TRUE(ui::TouchSimulator::tap(back));
    runFor(1);
    EXPECT_FALSE(root->presentedViewController());
}

INSTANTIATE_TEST_SUITE_P(Names, ChatRoomTitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
