#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardKeysView.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

// The on-screen keyboard as a person sees it: painted keys with their caps, the return key
// named after what the focused input does.
class KeyboardKeysTest : public testenv::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Shows the keyboard for `input` and paints the screen.
    ui::ImagePtr showAndPaint(const std::shared_ptr<ui::View>& input) {
        window->addSubview(input);
        input->becomeFirstResponder();
        runFor(0.5);
        EXPECT_TRUE(ui::Keyboard::shared()->isVisible());
        return ui::Renderer::renderScreen(1);
    }

    // Pixels in a rectangle (points, scale 1) darker than mid grey: the ink of a key's label.
    static int inkIn(const ui::Image& screen, Rect r) {
        int ink = 0;
        for (int y = int(r.y()); y < int(r.maxY()); ++y)
            for (int x = int(r.x()); x < int(r.maxX()); ++x)
                if (auto c = screen.colorAt(x, y); c.r + c.g + c.b < 1.2) ++ink;
        return ink;
    }

    static bool near(ui::Color c, double r, double g, double b) {
        return std::abs(c.r * 255 - r) < 8 && std::abs(c.g * 255 - g) < 8 && std::abs(c.b * 255 - b) < 8;
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    // The keys on a 320-point screen: 216 points high, four rows of 54 points.
    static constexpr double kTop = 568 - 216;
};

TEST_F(KeyboardKeysTest, LetterKeysShowTheirCapsAndTheSpaceBarItsName) {
    auto screen = showAndPaint(std::make_shared<ui::TextField>(Rect(10, 100, 300, 40)));
    ASSERT_TRUE(screen);
    // Q, the first key of the top row, and M, the last letter of the third row, carry ink.
    EXPECT_GT(inkIn(*screen, Rect(3, kTop + 6, 26, 42)), 15);
    EXPECT_GT(inkIn(*screen, Rect(243, kTop + 108 + 6, 26, 42)), 15);
    // The space bar ("空格") is written on, between the number key and the return key.
    EXPECT_GT(inkIn(*screen, Rect(100, kTop + 162 + 6, 100, 42)), 30);
    // A gap between two keys stays the keyboard's grey.
    EXPECT_TRUE(near(screen->colorAt(32, int(kTop + 30)), 209, 213, 219));
}

struct ReturnCase {
    const char* name;
    ui::ReturnKeyType type;
    const char* title;
    bool blue;  // an action key (send, done, ...) is blue; the plain return key grey
};

class ReturnKeyTest : public KeyboardKeysTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnKeyTest, IsNamedAndColouredAsTheInputAsks) {
    const auto& c = GetParam();
    EXPECT_EQ(ui::KeyboardKeysView::returnKeyTitle(c.type), c.title);
    auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    field->setReturnKeyType(c.type);
    auto screen = showAndPaint(field);
    ASSERT_TRUE(screen);
    // The return key's cap, just inside its left edge, and its label.
    ui::Color cap = screen->colorAt(246, int(kTop + 162 + 10));
    if (c.blue) {
        EXPECT_TRUE(near(cap, 0, 122, 255)) << cap.r << " " << cap.g << " " << cap.b;
    } else {
        EXPECT_TRUE(near(cap, 171, 177, 186)) << cap.r << " " << cap.g << " " << cap.b;
    }
    if (!c.blue) {
        EXPECT_GT(inkIn(*screen, Rect(243, kTop + 168, 74, 42)), 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ReturnKeyTest,
                         ::testing::Values(ReturnCase{"send", ui::ReturnKeyType::Send, "发送", true},
                                           ReturnCase{"done", ui::ReturnKeyType::Done, "完成", true},
                                           ReturnCase{"search", ui::ReturnKeyType::Search, "搜索", true},
                                           ReturnCase{"plain", ui::ReturnKeyType::Default, "换行", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key follows the input that has the keyboard: a text view after a send field.
TEST_F(KeyboardKeysTest, TheReturnKeyFollowsTheFocusedInput) {
    auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    field->setReturnKeyType(ui::ReturnKeyType::Send);
    auto screen = showAndPaint(field);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(near(screen->colorAt(246, int(kTop + 172)), 0, 122, 255));
    auto text = std::make_shared<ui::TextView>(Rect(10, 200, 300, 80));
    screen = showAndPaint(text);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(near(screen->colorAt(246, int(kTop + 172)), 171, 177, 186));
}

// Every kind of keyboard an input can ask for, by the keys it lays out: how many, the top row
// and the bottom row, left to right.
struct KindCase {
    const char* name;
    ui::KeyboardType type;
    size_t keys;
    std::vector<std::string> top, bottom;
};

class KeyboardKindTest : public KeyboardKeysTest, public ::testing::WithParamInterface<KindCase> {};

// The labels of the keys whose caps start in a row (rows of 54 points).
std::vector<std::string> rowLabels(const std::vector<ui::KeyboardKeysView::Key>& keys, int row) {
    std::vector<std::string> out;
    for (const auto& k : keys)
        if (int(k.frame.y() / 54) == row) out.push_back(k.label);
    return out;
}

TEST_P(KeyboardKindTest, LaysOutTheKeysTheInputAsksFor) {
    const auto& c = GetParam();
    auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    field->setKeyboardType(c.type);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    ASSERT_TRUE(showAndPaint(field));
    auto keysView = ui::Keyboard::shared()->keysView();
    EXPECT_EQ(keysView->keyboardType(), c.type);
    auto keys = keysView->keys();
    EXPECT_EQ(keys.size(), c.keys);
    EXPECT_EQ(rowLabels(keys, 0), c.top);
    EXPECT_EQ(rowLabels(keys, 3), c.bottom);
    // Every kind keeps its keys inside the same 216 points, apart from each other.
    const Rect b = keysView->bounds();
    EXPECT_EQ(b, Rect(0, 0, 320, 216));
    for (size_t i = 0; i < keys.size(); ++i) {
        const Rect& f = keys[i].frame;
        EXPECT_TRUE(f.x() >= 0 && f.y() >= 0 && f.maxX() <= b.maxX() && f.maxY() <= b.maxY() && f.width() >= 20)
            << keys[i].label;
        for (size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(f.intersects(keys[j].frame)) << keys[i].label << " / " << keys[j].label;
    }
    EXPECT_EQ(ui::Keyboard::shared()->shownFrame(), Rect(0, kTop, 320, 216));
}

using Labels = std::vector<std::string>;
const Labels kQwertyTop = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
const Labels kPadTop = {"1", "2", "3"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeyboardKindTest,
    ::testing::Values(KindCase{"default", ui::KeyboardType::Default, 31, kQwertyTop, {"123", "空格", "完成"}},
                      KindCase{"ascii", ui::KeyboardType::ASCIICapable, 31, kQwertyTop, {"123", "space", "完成"}},
                      KindCase{"name_phone", ui::KeyboardType::NamePhonePad, 31, kQwertyTop, {"123", "空格", "完成"}},
                      KindCase{"email", ui::KeyboardType::EmailAddress, 33, kQwertyTop, {"123", "空格", "@", ".", "完成"}},
                      KindCase{"url", ui::KeyboardType::URL, 33, kQwertyTop, {"123", ".", "/", ".com", "完成"}},
                      KindCase{"numbers_punctuation", ui::KeyboardType::NumbersAndPunctuation, 30,
                               {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, {"ABC", "空格", "完成"}},
                      KindCase{"number_pad", ui::KeyboardType::NumberPad, 12, kPadTop, {"", "0", "⌫"}},
                      KindCase{"phone_pad", ui::KeyboardType::PhonePad, 12, kPadTop, {"+*#", "0", "⌫"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The number pad as a person sees it: three wide columns of digits, a blank place left of 0,
// and no letters or return key.
TEST_F(KeyboardKeysTest, NumberPadPaintsThreeColumnsOfDigits) {
    auto field = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setReturnKeyType(ui::ReturnKeyType::Send);
    auto screen = showAndPaint(field);
    ASSERT_TRUE(screen);
    // Between two columns (x ≈ 107): the keyboard's grey; on letters this is the cap of "R".
    EXPECT_TRUE(near(screen->colorAt(107, int(kTop + 30)), 209, 213, 219));
    // The middle of a column is a white cap from edge to edge of a key a third of the width.
    for (int x : {10, 100, 116, 205, 220, 310}) EXPECT_TRUE(near(screen->colorAt(x, int(kTop + 30)), 255, 255, 255)) << x;
    // Digits and their letters carry ink: "5" with "JKL", "0".
    EXPECT_GT(inkIn(*screen, Rect(140, kTop + 54 + 8, 40, 26)), 15);
    EXPECT_GT(inkIn(*screen, Rect(140, kTop + 54 + 32, 40, 14)), 5);
    EXPECT_GT(inkIn(*screen, Rect(140, kTop + 162 + 6, 40, 42)), 15);
    // Left of 0 is blank, and no blue return key anywhere on the bottom row.
    EXPECT_TRUE(near(screen->colorAt(53, int(kTop + 162 + 27)), 209, 213, 219));
    for (int x = 0; x < 320; x += 4) EXPECT_FALSE(near(screen->colorAt(x, int(kTop + 172)), 0, 122, 255)) << x;
}

// Moving from a number field to a text field keeps the keyboard where it is (no frame
// notification: the chat bar and the forms see the same frames) and redraws its keys.
TEST_F(KeyboardKeysTest, SwitchingKindsKeepsTheFrames) {
    std::vector<std::string> names;
    std::vector<Rect> ends;
    auto center = fnd::NotificationCenter::defaultCenter();
    struct Unobserve {
        std::shared_ptr<fnd::NotificationCenter> center;
        const void* owner;
        ~Unobserve() { center->removeObserver(owner); }
    } unobserve{center, this};
    for (const char* name : {ui::Keyboard::kWillShowNotification, ui::Keyboard::kWillChangeFrameNotification,
                             ui::Keyboard::kDidChangeFrameNotification, ui::Keyboard::kWillHideNotification})
        center->addObserver(this, name, [&](const fnd::Notification& n) {
            names.push_back(n.name);
            ends.push_back(ui::rectFromValue(n.userInfo[ui::Keyboard::kFrameEndUserInfoKey]));
        });
    auto pad = std::make_shared<ui::TextField>(Rect(10, 100, 300, 40));
    pad->setKeyboardType(ui::KeyboardType::NumberPad);
    auto padShot = showAndPaint(pad);
    ASSERT_TRUE(padShot);
    ASSERT_EQ(ends.size(), 3u);  // will show, will change, did change
    for (const Rect& end : ends) EXPECT_EQ(end, Rect(0, kTop, 320, 216));
    names.clear();
    auto letters = std::make_shared<ui::TextField>(Rect(10, 200, 300, 40));
    auto lettersShot = showAndPaint(letters);
    ASSERT_TRUE(lettersShot);
    EXPECT_TRUE(names.empty()) << names.front();
    EXPECT_EQ(ui::Keyboard::shared()->containerView()->frame(), Rect(0, kTop, 320, 216));
    EXPECT_TRUE(near(padShot->colorAt(107, int(kTop + 30)), 209, 213, 219));
    EXPECT_TRUE(near(lettersShot->colorAt(107, int(kTop + 30)), 255, 255, 255));
}

}  // namespace
