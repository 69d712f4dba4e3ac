/*
 * Checks the size, content and ownership of the card overlays without running the screen that
 * hosts them. Views made with make_shared get awakeFromNib by hand before their subviews are read,
 * while those from initWithCoder are used straight away. Sizes follow from the main screen's
 * width, so a test that varies them sets the screen first. Taps and the repeated draw use the
 * fixture's 320 by 568 window.
 */
#include <gtest/gtest.h>

#include "app/profile/TQCardView.h"
#include "app/profile/TQSelectCardView.h"
#include "app/profile/TQShowCardBGView.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

class CardViewsTest : public testenv::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }
    // gtest builds a new fixture for each test, so the window starts without overlays and the
    // count of two in the last test holds.
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
};

TEST_F(CardViewsTest, FaceSizeFollowsTheScreenWidthWithoutRounding) {
    struct Case {
        double screenWidth;
        ui::Size face;
    };
    // The face is 64 points narrower than the screen and keeps the proportions 256 to 282: 375 -
    // 64 = 311, and 311 * 282 / 256 = 342.5859375. Dividing by 256 is exact in a double, so plain
    // equality works.
    for (const auto& c : std::vector<Case>{{320, {256, 282}}, {375, {311, 342.5859375}}}) {
        // Set before the views are built. The card's own frame is only 10 by 10, so the expected
        // face can come only from the screen.
        ui::Screen::mainScreen()->setSize({c.screenWidth, 667});
        auto card = std::make_shared<TQCardView>(Rect(0, 0, 10, 10));
        card->awakeFromNib();
        ASSERT_TRUE(card->cardView());
        EXPECT_EQ(card->cardView()->superview(), card);
        EXPECT_EQ(card->cardView()->frame(), Rect(0, 0, c.face.width, c.face.height));

        auto result = TQSelectCardView::initWithCoder(Rect(0, 0, c.screenWidth, 667));
        result->layoutCardView();
        EXPECT_EQ(result->selectCardViewHeightConstraint()->constant(), c.face.height);
        EXPECT_EQ(result->selectCardView()->frame().size, c.face);
        // A second pass must not add to the constraint or scale the face again.
        result->layoutCardView();  // again: the same
        EXPECT_EQ(result->selectCardView()->frame().size, c.face);
        EXPECT_EQ(result->selectCardView()->cardView()->frame().size, c.face);
    }
}

TEST_F(CardViewsTest, FaceShowsTheCardPictureTitleAndDetailInItsPlaces) {
    auto card = std::make_shared<TQCardView>(Rect(32, 40, 256, 282));
    card->awakeFromNib();
    window->addSubview(card);
    ASSERT_TRUE(card->cardPhotoImageView());
    ASSERT_TRUE(card->cardSkillTitleLabel());
    ASSERT_TRUE(card->cardSkillDetailLabel());
    // Rendered while the face is still empty, as the baseline for the picture check below. Scale 2
    // means that point (x, y) is read at pixel (2x, 2y).
    auto blank = ui::Renderer::render(*card, 2);

    auto picture = ui::Image::named("card_7");
    ASSERT_TRUE(picture);
    card->cardPhotoImageView()->setImage(picture);
    card->cardSkillTitleLabel()->setText("青龙 · 清除");
    card->cardSkillDetailLabel()->setText("清除对方的称号");
    auto filled = ui::Renderer::render(*card, 2);

    // The picture fills the upper part of the face; the text sits below it.
    const Rect photo = card->cardPhotoImageView()->frame();
    const Rect title = card->cardSkillTitleLabel()->frame();
    EXPECT_EQ(photo.size.width, 256);
    EXPECT_LT(photo.minY(), 10);
    EXPECT_LE(photo.maxY(), title.minY());
    EXPECT_LE(title.maxY(), card->cardSkillDetailLabel()->frame().minY());
    int changed = 0;
    // Samples a 20 point grid, 13 columns from x = 10 to 250, and counts the points that the
    // picture changed.
    for (double y = 10; y < photo.maxY(); y += 20)
        for (double x = 10; x < 256; x += 20)
            if (blank->colorAt(int(x * 2), int(y * 2)) != filled->colorAt(int(x * 2), int(y * 2))) ++changed;
    EXPECT_GT(changed, 10);
    bool inked = false;  // the title is drawn in its line
    // Walks the title's middle row and stops at the first pixel with a red value under 0.5, which
    // takes dark text on a lighter ground.
    for (double x = title.minX(); x < title.maxX() && !inked; x += 1)
        inked = filled->colorAt(int(x * 2), int(title.midY() * 2)).r < 0.5;
    EXPECT_TRUE(inked);
}

TEST_F(CardViewsTest, FaceDownCardsTakeTheHostsActionResultShowsChooseCancel) {
    auto cards = std::make_shared<TQShowCardBGView>(Rect(0, 0, 320, 568));
    cards->awakeFromNib();
    ASSERT_TRUE(cards->cardOneButton());
    ASSERT_TRUE(cards->cardTwoButton());
    EXPECT_FALSE(cards->cardOneButton()->frame().intersects(cards->cardTwoButton()->frame()));
    int reveals = 0;
    // The buttons get their action from outside, as a host would add it. The lambda holds the
    // counter by reference, so the taps must happen within this test.
    for (auto& b : {cards->cardOneButton(), cards->cardTwoButton()})
        b->addAction("reveal", [&](const std::shared_ptr<ui::Control>&) { ++reveals; }, ui::ControlEvent::TouchUpInside);
    window->addSubview(cards);
    ui::TouchSimulator::tap(cards->cardOneButton());
    ui::TouchSimulator::tap(cards->cardTwoButton());
    EXPECT_EQ(reveals, 2);

    auto result = TQSelectCardView::initWithCoder(Rect(0, 0, 320, 568));
    EXPECT_FALSE(result->chooseButton()->isHidden());
    EXPECT_FALSE(result->cancelButton()->isHidden());
    EXPECT_TRUE(result->startButton()->isHidden());
}

// The host's draw as the profile and quick start run it: the overlays are the host's own
// objects and move onto the key window, taken out of their old superview first.
TEST_F(CardViewsTest, ASecondDrawPlacesTheSameOverlaysOnceEach) {
    auto cards = std::make_shared<TQShowCardBGView>();
    cards->awakeFromNib();
    auto result = TQSelectCardView::initWithCoder(Rect(0, 0, 320, 568));
    std::weak_ptr<TQShowCardBGView> weakCards = cards;
    // Captures by reference, so the lambda adds no owner to the overlays and the expiry check at
    // the end stays meaningful.
    auto draw = [&] {
        cards->removeFromSuperview();
        cards->setFrame(window->bounds());
        window->addSubview(cards);
        cards->setHidden(false);
        // reveal
        cards->setHidden(true);
        result->removeFromSuperview();
        result->setFrame(window->bounds());
        window->addSubview(result);
        // Runs after the frame is set and the view is in the window, on both draws.
        result->layoutCardView();
        result->setHidden(false);
        result->selectCardView()->cardPhotoImageView()->setImage(ui::Image::named("card_3"));
        // the profile closes the result by hiding it
        result->setHidden(true);
    };
    draw();
    draw();
    // Two draws make four addSubview calls, yet each overlay may appear only once.
    EXPECT_EQ(window->subviews().size(), 2u);
    EXPECT_EQ(cards->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(cards->cardBGView()->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(result->view()->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(result->selectCardView()->frame().size, (ui::Size{256, 282}));
    cards.reset();
    EXPECT_FALSE(weakCards.expired());  // the window holds it now
}

}  // namespace
