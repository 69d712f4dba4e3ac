#include <gtest/gtest.h>

#include "app/shell/ShellStoryboards.h"
#include "app/shell/TQMainTabBar.h"
#include "app/shell/TQMainTabBarViewController.h"
#include "platform/ui/controller/Storyboard.h"
#include "platform/ui/controller/TabBarButton.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/profile/ProfileFixture.h"

namespace profiletest {
namespace {

// The own profile as the person first sees it: the main tab bar's fourth tab, opened by a tap,
// the head open and nothing dragged.
class ProfileAtRestTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        startClock();
        loadCatalogue();
        guideSeen();
        registerShellStoryboards();
        tabs = std::dynamic_pointer_cast<TQMainTabBarViewController>(
            ui::Storyboard::named("Main").value->instantiateInitialViewController().value);
        ASSERT_TRUE(tabs);
        window->setRootViewController(tabs);
        runFor(1);
        auto bar = tabs->mainTabBar();
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->buttons().size(), 4u);
        ASSERT_TRUE(ui::TouchSimulator::tap(bar->buttons()[3]));
        runFor(1);
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        ASSERT_TRUE(nav);
        own = std::dynamic_pointer_cast<TQProfileViewController>(nav->topViewController());
        ASSERT_TRUE(own);
        window->layoutIfNeeded();
    }

    static bool whole(ui::Rect seen, ui::Rect frame) { return seen.origin == frame.origin && seen.size == frame.size; }

    ui::Rect inWindow(const std::shared_ptr<ui::View>& view) const {
        return view->convertRectToView(view->bounds(), window);
    }

    std::shared_ptr<TQMainTabBarViewController> tabs;
};

TEST_F(ProfileAtRestTest, NothingOfTheCardPageLiesUnderTheComposeButton) {
    ASSERT_EQ(window->bounds().size.width, 320);
    ASSERT_EQ(window->bounds().size.height, 568);
    const ui::Rect compose = inWindow(tabs->addButton());
    ASSERT_FALSE(compose.isEmpty());
    ASSERT_LT(compose.minY(), 568 - ui::TabBar::kHeight) << "the button stands above the bar";

    // What the card page shows: its scroll view, clipped by the paging area.
    const ui::Rect shown = inWindow(own->cardScrollView()).intersection(inWindow(own->profileScrollView()));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.intersects(compose)) << "the page reaches under the compose button";

    auto card = own->cardView();
    ASSERT_TRUE(card);
    auto caption = card->cardSkillTitleLabel(), detail = card->cardSkillDetailLabel();
    auto picture = card->cardPhotoImageView();
    ASSERT_TRUE(caption && detail && picture);
    EXPECT_FALSE(caption->text().empty());
    // The picture is in sight; each line of text is shown whole or not yet (a drag brings it).
    EXPECT_TRUE(whole(inWindow(picture).intersection(shown), inWindow(picture)));
    for (const auto& label : {caption, detail}) {
        SCOPED_TRACE(label->text());
        const ui::Rect seen = inWindow(label).intersection(shown);
        EXPECT_TRUE(seen.isEmpty() || whole(seen, inWindow(label))) << "a line cut by the page's edge";
    }
    if (const char* dir = std::getenv("PROFILE_SHOTS")) ui::Renderer::writePNG(*window, std::string(dir) + "/own_at_rest.png", 2);

    // With the head closed the whole face and the draw button are in sight above the button.
    own->tableViewAndHeadViweUpAnimation();
    runFor(1);
    window->layoutIfNeeded();
    const ui::Rect closed = inWindow(own->cardScrollView()).intersection(inWindow(own->profileScrollView()));
    EXPECT_FALSE(closed.intersects(compose));
    for (const std::shared_ptr<ui::View>& view : {std::shared_ptr<ui::View>(card), std::shared_ptr<ui::View>(own->getCardButton())})
        EXPECT_TRUE(whole(inWindow(view).intersection(closed), inWindow(view)));
}

}  // namespace
}  // namespace profiletest
