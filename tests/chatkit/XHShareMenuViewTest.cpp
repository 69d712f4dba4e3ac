/*
 * Checks the share menu's grid, its taps and the cool-down overlay on its third item, the skill.
 * The fixture's menu() builds a view, hands it items, a skill source and a delegate, and adds it
 * to the window, where the cool-down starts ticking. A tick works out the overlay's progress from
 * the time the skill says is left, so tests move the clock with runFor() and compare fractions.
 * The last test paints the view and reads pixels to check the overlay's round shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/chatkit/XHShareMenuView.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using chatkittest::ChatKitTest;

// A skill whose cool-down ends at a fixed moment of the clock.
struct FakeSkill : XHShareMenuSkill {
    double end = 0, length = 0;
    int64_t uses = 0;
    // The time left shrinks by itself as the clock moves, and goes below 0 once the end has
    // passed.
    double skillCDTimeInterval() const override { return end - fnd::Clock::shared().monotonic(); }
    double skillCDTimeForLevel() const override { return length; }
    int64_t skillNum() const override { return uses; }
};

struct Taps : XHShareMenuViewDelegate {
    // Keeps the indexes in the order of the taps, so a test can compare the whole list and also
    // see a tap that should not have been reported.
    std::vector<int64_t> indexes;
    void didSelecteShareMenuItem(const XHShareMenuItemPtr&, int64_t index) override { indexes.push_back(index); }
};

class XHShareMenuViewTest : public ChatKitTest {
protected:
    std::shared_ptr<XHShareMenuView> menu(size_t count, std::shared_ptr<FakeSkill> skill = nullptr) {
        auto view = XHShareMenuView::initWithFrame(ui::Rect(0, 352, 320, 216));
        // The painting test compares pixels with this same grey, so the two values have to stay
        // equal.
        view->setBackgroundColor(ui::Color::white(0.961));
        std::vector<XHShareMenuItemPtr> items;
        for (size_t i = 0; i < count; ++i)
            items.push_back(XHShareMenuItem::initWithNormalIconImage(nullptr, "项" + std::to_string(i)));
        view->setShareMenuItems(items);
        // A plain FakeSkill ends at 0 with a length of 0, so it brings no cool-down to menus that
        // did not ask for one.
        if (!skill) skill = std::make_shared<FakeSkill>();
        // The source holds its own reference, so the skill lives as long as the view can ask for
        // it.
        view->setSkillSource([skill] { return skill; });
        view->setDelegate(taps);
        window->addSubview(view);
        return view;
    }
    std::shared_ptr<FakeSkill> coolingDown(double left, double length, int64_t uses) {
        auto skill = std::make_shared<FakeSkill>();
        // The end is fixed on the clock when this is called, so the menu should be built right
        // after it or some of the time is already gone.
        skill->end = fnd::Clock::shared().monotonic() + left;
        skill->length = length;
        skill->uses = uses;
        return skill;
    }
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
};

// A page holds two rows of four, so nine items need two pages. Columns are 76 apart (60 wide plus
// 16) and rows 90 apart (80 high plus 10); the ninth item starts page two at 320 + 16 = 336.
TEST_F(XHShareMenuViewTest, ItemsInPagesOfTwoRows) {
    auto view = menu(9);
    auto scroll = view->shareMenuScrollView();
    EXPECT_EQ(scroll->frame(), ui::Rect(0, 0, 320, 186));
    EXPECT_EQ(view->shareMenuPageControl()->frame(), ui::Rect(0, 186, 320, 30));
    ASSERT_EQ(scroll->subviews().size(), 9u);
    const std::vector<ui::Point> origins = {{16, 10}, {92, 10}, {168, 10}, {244, 10}, {16, 100},
                                            {92, 100}, {168, 100}, {244, 100}, {336, 10}};
    for (size_t i = 0; i < origins.size(); ++i)
        EXPECT_EQ(scroll->subviews()[i]->frame(), ui::Rect(origins[i].x, origins[i].y, 60, 80)) << i;
    EXPECT_EQ(view->shareMenuPageControl()->numberOfPages(), 2);
    EXPECT_EQ(scroll->contentSize(), ui::Size(640, 186));
    auto item = std::dynamic_pointer_cast<XHShareMenuItemView>(scroll->subviews()[8]);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->shareMenuItemButton()->frame(), ui::Rect(0, 0, 60, 60));
    EXPECT_EQ(item->shareMenuItemTitleLabel()->frame(), ui::Rect(0, 60, 60, 20));
    EXPECT_EQ(item->shareMenuItemTitleLabel()->text(), "项8");

    // Taps report the index; a stray tag is ignored.
    scroll->setContentOffset({0, 0});
    ASSERT_TRUE(ui::TouchSimulator::tap(std::dynamic_pointer_cast<XHShareMenuItemView>(scroll->subviews()[3])->shareMenuItemButton()));
    auto stray = std::make_shared<ui::Button>();
    // Nine items have the tags 0 to 8, so 12 points past the list and must not reach the delegate.
    stray->setTag(12);
    view->shareMenuItemButtonClicked(stray);
    EXPECT_EQ(taps->indexes, std::vector<int64_t>{3});

    scroll->setContentOffset({320, 0});
    // An offset of 320 on a page 320 wide is page 1. The call stands in for the end of a swipe,
    // since setting the offset alone does not slow down to a stop.
    view->scrollViewDidEndDecelerating(*scroll);
    EXPECT_EQ(view->shareMenuPageControl()->currentPage(), 1);
}

TEST_F(XHShareMenuViewTest, SkillCoolDownFillsSecondBySecond) {
    auto view = menu(4, coolingDown(10, 30, 5));
    auto hud = view->hud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), kinds::ProgressHud::Mode::Determinate);
    EXPECT_EQ(hud->margin(), 6);
    EXPECT_EQ(hud->cornerRadius(), 2);
    // The overlay starts empty and takes its real value at the first tick.
    EXPECT_EQ(hud->progress(), 0);
    ASSERT_TRUE(view->hub());
    EXPECT_EQ(view->hub()->count(), 5);
    // Progress is 1 - left / length: after one second 9 of 30 are left, giving 0.7, and after ten
    // none are left, giving 1.0.
    const std::vector<double> progress = {0.7, 0.7333, 0.7667, 0.8, 0.8333, 0.8667, 0.9, 0.9333, 0.9667, 1.0};
    for (size_t tick = 0; tick < progress.size(); ++tick) {
        runFor(1);
        EXPECT_NEAR(hud->progress(), progress[tick], 1e-3) << "tick " << tick + 1;
        EXPECT_TRUE(hud->isShowing());
    }
    // The full overlay stays for one more second; the tick after it takes it away and stops the
    // timer.
    runFor(1);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_FALSE(view->isSkillCDRunning());
}

TEST_F(XHShareMenuViewTest, ReloadDuringTheCoolDownKeepsOneTick) {
    auto skill = coolingDown(10, 30, 2);
    auto view = menu(4, skill);
    runFor(3);
    view->reloadData();
    EXPECT_TRUE(view->isSkillCDRunning());
    // Read again after the reload, because the overlay from before it has been replaced.
    auto hud = view->hud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->progress(), 0);  // a fresh overlay
    runFor(1);
    // Three seconds before the reload and one after leave 6 of the 10, so the fresh overlay jumps
    // to 0.8 and does not start the cool-down over.
    EXPECT_NEAR(hud->progress(), 1 - 6.0 / 30, 1e-3);
    // The reload replaces the item views; adding to the old ones would give 8.
    ASSERT_EQ(view->shareMenuScrollView()->subviews().size(), 4u);
    // Ticks that came late still show the real time left.
    view->runCurrentSkillCd();
    EXPECT_NEAR(hud->progress(), 1 - 6.0 / 30, 1e-3);
}

TEST_F(XHShareMenuViewTest, SkillItemCases) {
    struct Case {
        const char* name;
        size_t items;
        double left, length;
        bool overlay, badge;
    };
    // The skill is the third item, so two items give neither overlay nor badge. The overlay needs
    // both time left and a length to measure it against; the badge needs just the item.
    const std::vector<Case> cases = {
        {"three items, cooling down", 3, 10, 30, true, true},
        {"two items: no skill item", 2, 10, 30, false, false},
        {"no time left", 4, 0, 30, false, true},
        {"time left but no cool-down length", 4, 10, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = menu(c.items, coolingDown(c.left, c.length, 3));
        EXPECT_EQ(static_cast<bool>(view->hud()), c.overlay);
        EXPECT_EQ(view->isSkillCDRunning(), c.overlay);
        EXPECT_EQ(static_cast<bool>(view->hub()), c.badge);
        runFor(1);
        // Takes the menu off the shared window so the next case starts with its own alone.
        view->removeFromSuperview();
    }
}

TEST_F(XHShareMenuViewTest, LeavingTheWindowStopsTheTick) {
    auto view = menu(4, coolingDown(10, 30, 1));
    std::weak_ptr<XHShareMenuView> weak = view;
    ASSERT_TRUE(view->isSkillCDRunning());
    view->removeFromSuperview();
    // The timer stops during the removal itself, without waiting for another tick; a running one
    // could keep the view alive past the reset below.
    EXPECT_FALSE(view->isSkillCDRunning());
    view.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(XHShareMenuViewTest, NoItemsChangeNothing) {
    // With no items there is no page to count and no third item to lay an overlay on.
    auto view = menu(0);
    EXPECT_TRUE(view->shareMenuScrollView()->subviews().empty());
    EXPECT_EQ(view->shareMenuPageControl()->numberOfPages(), 0);
    EXPECT_FALSE(view->hud());
}

// The cool-down overlay is round like the skill's button: painted, it darkens the middle of the
// icon, never the corners of its bezel's square nor the icon's rim.
TEST_F(XHShareMenuViewTest, SkillCoolDownOverlayIsRoundAsTheButton) {
    const ui::Color background = ui::Color::white(0.961);
    auto view = menu(4, coolingDown(10, 30, 2));
    // Index 2 is the skill's item. The icon is put in after the menu was built, so the reload is
    // needed for it to be shown.
    view->shareMenuItems()[2]->normalIconImage = ui::Image::named("skill_head");
    view->reloadData();
    runFor(1);
    auto hud = view->hud();
    ASSERT_TRUE(hud);
    auto item = std::dynamic_pointer_cast<XHShareMenuItemView>(view->shareMenuScrollView()->subviews()[2]);
    ASSERT_TRUE(item);
    auto button = item->shareMenuItemButton();
    window->layoutIfNeeded();
    auto image = ui::Renderer::render(*view, 2);
    ASSERT_TRUE(image);
    // Setting CHATKIT_SHOTS keeps the picture in a folder of choice; without it the picture goes
    // to the test's own folder.
    std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
    EXPECT_TRUE(image->writePNG(dir + "/share_menu_cool_down.png"));
    auto colourAt = [&](ui::Point inHud) {
        // The picture was painted at scale 2, so a point in the view is found at twice its
        // coordinates.
        ui::Point p = hud->convertPointToView(inHud, view);
        return image->colorAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
    };
    // The bezel's grey (the badge on the top right corner is red, the page light).
    auto dark = [&](ui::Color c) { return c.r < 0.35 && c.g < 0.35 && c.b < 0.35; };
    const ui::Rect bezel = hud->bezelRect();
    const ui::Point centre = button->convertPointToView({30, 30}, hud);
    // The button's circle has a radius of 30. The bezel's corner has to lie outside it, or the
    // corner checks below would pass for a square overlay too.
    ASSERT_GT(std::hypot(bezel.x() + 1 - centre.x, bezel.y() + 1 - centre.y), 31) << "the bezel reaches past the circle";
    EXPECT_TRUE(dark(colourAt({bezel.midX(), bezel.y() + 3})));  // the bezel, inside the circle
    EXPECT_TRUE(dark(colourAt({bezel.x() + 3, bezel.midY()})));
    for (ui::Point corner : {ui::Point{bezel.x() + 1, bezel.y() + 1}, ui::Point{bezel.maxX() - 1, bezel.y() + 1},
                             ui::Point{bezel.x() + 1, bezel.maxY() - 1}, ui::Point{bezel.maxX() - 1, bezel.maxY() - 1}})
        EXPECT_FALSE(dark(colourAt(corner))) << corner.x << "," << corner.y;
    // Nor does it reach the rim of the round icon (a disc of 28 points' radius): it is a disc
    // inside it, not a square with its corners cut.
    for (double dx : {-1.0, 1.0})
        for (double dy : {-1.0, 1.0}) {
            // 26 / √2 is about 18.4 on each axis, which puts the point 26 from the centre on the
            // diagonal: still on the icon's disc of 28, but outside the overlay.
            const double r = 26 / std::sqrt(2.0);
            ui::Point rim{centre.x + dx * r, centre.y + dy * r};
            EXPECT_FALSE(dark(colourAt(rim))) << rim.x << "," << rim.y;
        }
    // Not being dark is not enough at the bottom left corner: the three channels have to add up to
    // the page's own 3 × 0.961, about 2.88, so no tint is left there.
    ui::Color below = colourAt({bezel.x() + 1, bezel.maxY() - 1});
    EXPECT_NEAR(below.r + below.g + below.b, background.r * 3, 0.05);
}

}  // namespace
