#include <gtest/gtest.h>

#include "app/activity/ActivityStoryboards.h"
#include "app/activity/TQActivityRootViewController.h"
#include "app/shell/ShellStoryboards.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/shell/posting/PostingFixture.h"

namespace postingtest {
namespace {

using ui::TouchSimulator;

// The main screens as started: the world page is shown, the same-city page has never appeared.
// A filter chosen now reaches the hidden page too, so it shows the filter once it is opened.
TEST_F(PostingTest, TheHiddenSameCityPageTakesFilterChangesMadeBeforeItIsShown) {
    registerActivityStoryboards();
    registerShellStoryboards();
    auto tabs = std::dynamic_pointer_cast<TQMainTabBarViewController>(
        ui::Storyboard::named("Main").value->instantiateInitialViewController().value);
    ASSERT_TRUE(tabs);
    window->setRootViewController(tabs);
    runFor(3);
    auto root = std::dynamic_pointer_cast<TQActivityRootViewController>(tabs->viewControllers()[0]);
    ASSERT_TRUE(root);
    auto sameCity = root->avc();
    ASSERT_EQ(root->svButtonView()->scrollViewSelectedButtonId(), TQActivityViewController::kGlobalViewTag);
    ASSERT_EQ(sameCity->queryGender(), 2);

    // Open the panel with the title bar's right button; tap "女" and "变身".
    ASSERT_TRUE(TouchSimulator::tap(root->svButtonView()->rightButton()));
    runFor(0.5);
    ASSERT_FALSE(root->segment1()->isHidden());
    auto tapSegment = [&](const std::shared_ptr<ui::SegmentedControl>& control, int index) {
        const ui::Rect r = control->convertRectToView(control->bounds(), nullptr);
        const double w = r.size.width / 3;
        return TouchSimulator::tap(window, ui::Point(r.origin.x + w * (index + 0.5), r.origin.y + r.size.height / 2));
    };
    ASSERT_TRUE(tapSegment(root->segment1(), 2));
    ASSERT_TRUE(tapSegment(root->segment2(), 2));
    runFor(1);
    ASSERT_EQ(root->aavc()->queryGender(), 1);
    ASSERT_EQ(root->aavc()->querySpecial(), 1);

    // Now to the same-city page through its title.
    ASSERT_TRUE(TouchSimulator::tap(root->svButtonView()->titleButton(TQActivityViewController::kSameCityViewTag)));
    runFor(1);
    ASSERT_EQ(root->svButtonView()->scrollViewSelectedButtonId(), TQActivityViewController::kSameCityViewTag);
    EXPECT_EQ(sameCity->queryGender(), 1);
    EXPECT_EQ(sameCity->querySpecial(), 1);
}

}  // namespace
}  // namespace postingtest
