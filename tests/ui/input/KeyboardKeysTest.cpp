#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardKeysView.h"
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

}  // namespace
