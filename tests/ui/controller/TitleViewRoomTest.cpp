#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/NavigationItem.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr double kScale = 2;
const ui::Color kTitleInk = ui::Color::rgb(230, 20, 200);
const ui::Color kBeyondInk = ui::Color::rgb(20, 200, 230);

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct RoomCase {
    std::string name;
    double titleWidth;  // what the title view asks for
    bool rightItem;     // a button on the right as well
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

const RoomCase kRoomCases[] = {
    {"narrow", 80, false},
    {"narrow_between_two", 80, true},
    {"wider_than_the_room", 260, false},
    {"huge", 339255, false},
    {"huge_between_two", 339255, true},
};

// A pushed screen whose title view asks for some width and paints all of it (and a child
// reaching further still), under the default back button and, when asked, a right button.
class TitleViewRoomTest : public testenv::Test, public ::testing::WithParamInterface<RoomCase> {
protected:
    void SetUp() override {
        testenv::Test::SetUp();
        auto lower = std::make_shared<ui::ViewController>();
        lower->setTitle("列表");
        nav = ui::NavigationController::withRoot(lower);
        window = std::make_shared<ui::Window>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runFor(0.1);
    }

    std::shared_ptr<ui::View> push(double titleWidth, bool rightItem) {
        upper = std::make_shared<ui::ViewController>();
        auto title = std::make_shared<ui::View>(ui::Rect(-titleWidth / 2, 0, titleWidth, 44));
        title->setBackgroundColor(kTitleInk);
        auto beyond = std::make_shared<ui::View>(ui::Rect(-1000, 0, titleWidth + 2000, 44));
        beyond->setBackgroundColor(kBeyondInk);
        title->addSubview(beyond);
        upper->navigationItem()->setTitleView(title);
        if (rightItem) {
            auto done = ui::BarButtonItem::withTitle("完成");
            done->setAction([this](const std::shared_ptr<ui::BarButtonItem>&) { ++rightTaps; });
            upper->navigationItem()->setRightBarButtonItem(done);
        }
        nav->pushViewController(upper, false);
        runFor(0.1);
        window->layoutIfNeeded();
        return title;
    }

    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> upper;
    int rightTaps = 0;
};

// However wide a title view asks to be, the bar gives it the room between its buttons at most,
// centred when it fits; it paints nothing over them, and the buttons take their taps.
TEST_P(TitleViewRoomTest, StaysBetweenTheButtons) {
    const RoomCase& c = GetParam();
    auto title = push(c.titleWidth, c.rightItem);
    auto bar = nav->navigationBar();
    auto back = bar->backButton();
    ASSERT_TRUE(back);
    ASSERT_TRUE(bar->titleRoom());
    ui::Rect room = *bar->titleRoom();
    ui::Rect frame = title->frame();
    EXPECT_GE(room.x(), back->frame().maxX());
    EXPECT_GE(frame.x(), room.x());
    EXPECT_LE(frame.maxX(), room.maxX());
    EXPECT_DOUBLE_EQ(frame.width(), std::min(c.titleWidth, room.width()));
    if (c.titleWidth < room.width()) {
        EXPECT_DOUBLE_EQ(frame.midX(), bar->bounds().midX());
    }
    std::shared_ptr<ui::View> right;
    if (c.rightItem) {
        ASSERT_EQ(bar->itemViews().size(), 1u);
        right = bar->itemViews().front();
        EXPECT_LE(room.maxX(), right->frame().x());
    }

    // The buttons show in the title's colours nowhere.
    auto shot = ui::Renderer::renderScreen(kScale);
    ASSERT_TRUE(shot);
    auto paintedOver = [&](const std::shared_ptr<ui::View>& button) {
        ui::Rect r = button->convertRectToView(button->bounds(), nullptr);
        int n = 0;
        for (int y = int(r.y() * kScale); y < int(r.maxY() * kScale); ++y)
            for (int x = int(r.x() * kScale); x < int(r.maxX() * kScale); ++x) {
                ui::Color p = shot->colorAt(x, y);
                for (ui::Color ink : {kTitleInk, kBeyondInk})
                    if (std::abs(p.r - ink.r) + std::abs(p.g - ink.g) + std::abs(p.b - ink.b) < 0.1) ++n;
            }
        return n;
    };
    EXPECT_EQ(paintedOver(back), 0);
    if (right) {
        EXPECT_EQ(paintedOver(right), 0);
    }

    // The same title view shown again (the screen comes back on top) keeps its room.
    if (right) {
        ASSERT_TRUE(ui::TouchSimulator::tap(right));
        runFor(0.5);
        EXPECT_EQ(rightTaps, 1);
    }
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    runFor(0.1);
    nav->popViewControllerAnimated(false);
    runFor(0.1);
    window->layoutIfNeeded();
    EXPECT_EQ(title->frame(), frame);

    ASSERT_TRUE(ui::TouchSimulator::tap(bar->backButton()));
    runFor(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Widths, TitleViewRoomTest, ::testing::ValuesIn(kRoomCases),
                         [](const auto& info) { return info.param.name; });

// A title text the bar draws itself, right-to-left override and all, stays clear of the back
// button: the button's pixels are those of a bar with a short title.
TEST_F(TitleViewRoomTest, TitleTextStaysClearOfTheButtons) {
    auto shotWithTitle = [&](const std::string& text) {
        auto screen = std::make_shared<ui::ViewController>();
        screen->setTitle(text);
        nav->pushViewController(screen, false);
        runFor(0.1);
        window->layoutIfNeeded();
        auto shot = ui::Renderer::renderScreen(kScale);
        nav->popViewControllerAnimated(false);
        runFor(0.1);
        return shot;
    };
    auto plain = shotWithTitle("详情");
    auto hostile = shotWithTitle("\u202E" + repeated("长名字", 3000));
    ASSERT_TRUE(plain && hostile);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    runFor(0.1);
    window->layoutIfNeeded();
    auto back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back);
    ui::Rect r = back->convertRectToView(back->bounds(), nullptr);
    int differing = 0;
    for (int y = int(r.y() * kScale); y < int(r.maxY() * kScale); ++y)
        for (int x = 0; x < int(r.maxX() * kScale); ++x) {
            ui::Color a = plain->colorAt(x, y), b = hostile->colorAt(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.01) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace
