/*
 * Fills a chat screen with emotion sets, share items and messages, drives it with simulated taps
 * and typing, then paints the whole screen to a PNG and checks a few frames and pixels. Tests let
 * time run after each action so that panels and fades have settled before the picture is taken.
 * Taking a shot stores the image in the fixture, and pixel lookups read that stored image, so a
 * shot must come first and a later one replaces it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/Clock.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/MessageListFixture.h"

namespace {

using chatkittest::MessageListTest;
using chatkittest::RecordingChat;

// Draws the emoji as text into a picture of 30 by 30 points, 60 by 60 pixels at scale 2, so the
// emotion grid needs no image files.
ui::ImagePtr emojiPicture(const std::string& emoji) {
    return ui::Image::draw({30, 30}, 2, [&](ui::GraphicsContext& g) {
        g.drawText(emoji, ui::Rect(0, 2, 30, 28), ui::Font::systemFont(22), ui::Color::black(), ui::TextAlignment::Center,
                   ui::LineBreakMode::Clip);
    });
}

// A chat screen as the chat room fills it: two emotion sets and the share items with their icons.
class PaintedChat : public RecordingChat {
public:
    // All three overrides answer from this one list, so the count and the sets cannot disagree. A
    // column outside it, negative ones included, gives null.
    std::vector<XHEmotionManagerPtr> sets;
    XHEmotionManagerPtr emotionManagerForColumn(long column) override {
        return column >= 0 && static_cast<size_t>(column) < sets.size() ? sets[static_cast<size_t>(column)] : nullptr;
    }
    std::vector<XHEmotionManagerPtr> emotionManagersAtManager() override { return sets; }
    long numberOfEmotionManagers() override { return static_cast<long>(sets.size()); }
};

// A skill whose cooldown runs by the shared clock. The remaining time is worked out on each call
// from a fixed end, so it shrinks as the test lets time pass and turns negative after the end.
struct CoolingSkill : XHShareMenuSkill {
    double end = 0;
    double skillCDTimeInterval() const override { return end - fnd::Clock::shared().monotonic(); }
    double skillCDTimeForLevel() const override { return 30; }
    int64_t skillNum() const override { return 3; }
};

class XHChatKitPaintingTest : public MessageListTest {
protected:
    std::shared_ptr<PaintedChat> paintedChat() {
        auto chat = std::make_shared<PaintedChat>();
        const std::vector<std::string> faces = {"😀", "😂", "😍", "😎", "😭", "😡", "👍", "🙏", "🎉", "❤️", "🌹", "🍺",
                                                "😴", "🤔", "😱", "😘", "😜", "🙈", "🐶", "🐱", "🌞", "⭐", "🍉", "☕",
                                                "🎂", "⚽", "🚗", "✈️", "🎵", "💪"};
        auto classic = std::make_shared<XHEmotionManager>();
        classic->emotionName = "经典";
        for (const auto& f : faces) {
            auto e = std::make_shared<XHEmotion>();
            e->emotionConverPhoto = emojiPicture(f);
            e->emotionPath = f;
            classic->emotions.push_back(e);
        }
        // The second set has a name but no emotions.
        auto more = std::make_shared<XHEmotionManager>();
        more->emotionName = "更多";
        chat->sets = {classic, more};
        chat->setShareMenuItems({
            XHShareMenuItem::initWithNormalIconImage(ui::Image::named("chat_icon_more_image"), "照片"),
            XHShareMenuItem::initWithNormalIconImage(ui::Image::named("chat_icon_more_camera"), "拍摄"),
            XHShareMenuItem::initWithNormalIconImage(ui::Image::named("skill_head"), "技能"),
            XHShareMenuItem::initWithNormalIconImage(ui::Image::named("chat_icon_more_come"), "请现身"),
        });
        show(chat);
        XHMessageList list;
        const std::vector<std::string> lines = {"在吗？", "在的，刚下班", "晚上一起去吃火锅吧，我知道一家新开的店",
                                                "好呀，几点？", "七点，地铁站见", "没问题 👍"};
        for (size_t i = 0; i < lines.size(); ++i)
            list.push_back(at(lines[i], static_cast<double>(i) * 400, static_cast<int64_t>(i % 2 == 0)));
        chat->setMessages(list);
        // The rows are loaded before scrolling, so the bottom being scrolled to is that of the new
        // list.
        chat->messageTableView()->reloadData();
        chat->scrollToBottomAnimated(false);
        return chat;
    }

    // Paints the screen, writes it to the folder in CHATKIT_SHOTS or else to the test's own root,
    // and keeps the image for at2x().
    std::string shot(const std::string& name) {
        window->layoutIfNeeded();
        auto image = ui::Renderer::renderScreen(2);
        // Only EXPECT can be used here, because googletest's ASSERT macros need a function that
        // returns void. A missing image is therefore reported, and the test below keeps it from
        // being written.
        EXPECT_TRUE(image);
        std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
        std::string path = dir + "/" + name;
        if (image) {
            EXPECT_TRUE(image->writePNG(path));
        }
        last = image;
        return path;
    }

    // Takes screen points. The factor 2 must match the scale given to renderScreen in shot(), or
    // the lookups land on the wrong pixels.
    ui::Color at2x(double x, double y) { return last->colorAt(static_cast<int>(x * 2), static_cast<int>(y * 2)); }

    ui::ImagePtr last;
};

TEST_F(XHChatKitPaintingTest, ChatWithTheKeyboardUp) {
    auto chat = paintedChat();
    auto bar = chat->messageInputView();
    // The tap gives the field the focus, and the wait lets the keyboard come up before anything is
    // typed.
    ASSERT_TRUE(ui::TouchSimulator::tap(bar->inputTextView()));
    runFor(0.4);
    ui::KeyboardTester::type("好的，七点见");
    runFor(0.4);
    shot("chat_keyboard.png");
    // The bar sits on the keyboard: white bar above, keyboard grey below.
    EXPECT_EQ(bar->frame().origin.y, 307);
    // This point is 13 below the bar's top at 307. Pure white sums to 3, so 2.9 leaves a little
    // room for shading.
    ui::Color barColour = at2x(300, 320);
    EXPECT_GT(barColour.r + barColour.g + barColour.b, 2.9);
    ui::Color keys = at2x(2, 500);
    EXPECT_LT(keys.r, 0.9);
}

TEST_F(XHChatKitPaintingTest, ChatWithTheEmotionPanel) {
    auto chat = paintedChat();
    // The panel is filled from the chat's sets before the tap brings it into view.
    chat->emotionManagerView()->reloadData();
    ASSERT_TRUE(ui::TouchSimulator::tap(chat->messageInputView()->faceSendButton()));
    runFor(0.4);
    shot("chat_emotions.png");
    EXPECT_EQ(chat->emotionManagerView()->frame().origin.y, 352);
    EXPECT_EQ(chat->emotionManagerView()->emotionPageControl()->numberOfPages(), 2);
    // The first emotion is painted in the grid's top-left corner.
    bool drawn = false;
    // Samples every second point over x 3 to 35 and y 368 to 398, and stops at the first pixel
    // whose red and blue differ clearly. White, grey and black have equal channels, so only a
    // coloured emotion passes.
    for (double x = 3; x < 36 && !drawn; x += 2)
        for (double y = 352 + 16; y < 352 + 48 && !drawn; y += 2) {
            ui::Color c = at2x(x, y);
            drawn = std::abs(c.r - c.b) > 0.2;
        }
    EXPECT_TRUE(drawn);
}

TEST_F(XHChatKitPaintingTest, ChatWithTheShareMenuAndTheBarInVoiceMode) {
    auto chat = paintedChat();
    auto skill = std::make_shared<CoolingSkill>();
    skill->end = fnd::Clock::shared().monotonic() + 12;
    auto menu = chat->shareMenuView();
    // The closure holds a shared pointer, so the skill lives as long as the menu can ask for it.
    menu->setSkillSource([skill] { return skill; });
    menu->reloadData();
    auto bar = chat->messageInputView();
    ASSERT_TRUE(ui::TouchSimulator::tap(bar->multiMediaSendButton()));
    runFor(3.4);
    shot("chat_share.png");
    EXPECT_EQ(menu->frame().origin.y, 352);
    ASSERT_TRUE(menu->hud());
    // 12 seconds were left at the start. After 3.4 seconds 8.6 remain, which would give 0.713, but
    // the expected value is 1 - 9/30 = 0.7, the state at three whole seconds: the display moves in
    // steps.
    EXPECT_NEAR(menu->hud()->progress(), 1 - 9.0 / 30, 1e-3);

    // Calls the button's handler directly while the share menu is still open, so the bar goes from
    // one mode straight to the other.
    bar->messageStyleButtonClicked(bar->voiceChangeButton());
    runFor(0.4);
    shot("chat_voice.png");
    EXPECT_EQ(bar->holdDownButton()->alpha(), 1);
}

TEST_F(XHChatKitPaintingTest, ClassicBar) {
    auto chat = std::make_shared<RecordingChat>();
    chat->setInputViewStyle(0);
    show(chat);
    auto bar = XHMessageInputView::initWithFrame(ui::Rect(0, 300, 320, 45));
    bar->setMessageInputViewStyle(XHMessageInputViewStyleClassic);
    // The bar is built by hand and placed in the chat's view at a fixed frame, so the positions
    // checked below do not depend on the chat's own layout.
    chat->view()->addSubview(bar);
    bar->inputTextView()->setText("经典样式");
    shot("chat_classic_bar.png");
    // The field sits at (48, 3) under its cover, which spans the bar's height.
    EXPECT_EQ(bar->inputTextView()->frame(), ui::Rect(48, 3, 184, 36));
    bool covered = false;
    // Finds the cover by its exact frame and its having an image. It runs from x 47 to 233 and the
    // field from 48 to 232, so it reaches one point past the field on either side.
    for (const auto& sub : bar->subviews())
        if (auto cover = std::dynamic_pointer_cast<ui::ImageView>(sub))
            covered = covered || (cover->frame() == ui::Rect(47, 0, 186, 45) && cover->image());
    EXPECT_TRUE(covered);
    EXPECT_TRUE(bar->image());
}

}  // namespace
