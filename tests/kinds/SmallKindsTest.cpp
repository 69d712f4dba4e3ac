/*
 * Tests several small widgets and helpers one at a time: badges, text measuring, a progress bar,
 * an image view fed with raw bytes, and a blur. Most tests make one call and read the resulting
 * geometry or state directly. The progress bar also needs a window, a parent view and some time on
 * the clock. The tests pass nothing on to each other.
 */
#include <gtest/gtest.h>

#include "platform/kinds/badge/BadgeView.h"
#include "platform/kinds/badge/CountBadge.h"
#include "platform/kinds/image/AnimatedImageView.h"
#include "platform/kinds/image/ImageBlur.h"
#include "platform/kinds/progress/IndeterminateProgressBar.h"
#include "platform/kinds/text/RichTextView.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/TestEnvironment.h"

namespace {

class SmallKindsTest : public testenv::Test {};

TEST_F(SmallKindsTest, ACountBadgeShowsNothingForZeroAndCapsLargeCounts) {
    auto button = std::make_shared<ui::View>(ui::Rect(0, 0, 60, 60));
    // onView both creates the badge and adds it to the button. A count of zero still gives a badge
    // object, only hidden, so a later setCount can bring it back.
    auto badge = kinds::CountBadge::onView(button, 0);
    EXPECT_EQ(badge->superview(), button);
    EXPECT_TRUE(badge->isHidden());
    badge->setCount(3);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->badgeText(), "3");
    // The right edge must lie past 60 minus the badge height, which puts the badge at the button's
    // right side whatever the width of its text.
    EXPECT_GT(badge->frame().maxX(), 60 - kinds::CountBadge::kHeight) << "over the top-right corner";
    badge->setCount(120);
    EXPECT_EQ(badge->badgeText(), "99+");
    badge->setCount(0);
    EXPECT_TRUE(badge->isHidden());
}

TEST_F(SmallKindsTest, ABadgeViewCentresItsPillInTheFrame) {
    kinds::BadgeView badge(ui::Rect(0, 5, 320, 20));
    badge.setBadgeText("12:30");
    badge.setFont(ui::Font::systemFont(13));
    ui::Rect pill = badge.pillRect();
    // The pill is in the badge's own coordinates: 320 / 2 = 160 and 20 / 2 = 10. The frame's y of
    // 5 must not be added, or midY would be 15.
    EXPECT_NEAR(pill.midX(), 160, 0.001);
    EXPECT_NEAR(pill.midY(), 10, 0.001);
    EXPECT_LT(pill.width(), 320);
    badge.setBadgeText("");
    EXPECT_TRUE(badge.pillRect().isEmpty());
}

TEST_F(SmallKindsTest, RichTextMeasuresLikeALabel) {
    ui::AttributedString text("一段很长的聊天文字，用来检查换行后的高度是否和标签一致。http://example.com",
                              {ui::Font::systemFont(16), std::nullopt, std::nullopt});
    ui::ParagraphStyle paragraph;
    // The spacing travels with the text itself, so the view and the label measure the same input.
    paragraph.lineSpacing = 3;
    text.setParagraphStyle(paragraph);
    ui::Size rich = kinds::RichTextView::sizeForAttributedString(text, 200);
    ui::Label label;
    label.setNumberOfLines(0);
    label.setAttributedText(text);
    // A height of 0 sets no limit here: the result must be taller than two lines. Together with
    // zero as the number of lines, this lets the label wrap freely at a width of 200.
    ui::Size fromLabel = label.sizeThatFits({200, 0});
    EXPECT_EQ(rich, fromLabel);
    EXPECT_GT(rich.height, ui::Font::systemFont(16).lineHeight() * 2);

    kinds::RichTextView view(ui::Rect(0, 0, 200, 100));
    EXPECT_FALSE(view.isSelectable());
    EXPECT_FALSE(view.isEditable());
}

TEST_F(SmallKindsTest, TheProgressBarFollowsItsParentAndShowsNothingWhenStopped) {
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto tabBar = std::make_shared<ui::View>(ui::Rect(0, 519, 320, 49));
    window->addSubview(tabBar);
    auto bar = std::make_shared<kinds::IndeterminateProgressBar>(ui::Rect(0, 0, 320, 2));
    tabBar->addSubview(bar);
    EXPECT_TRUE(bar->isHidden());
    bar->startAnimating();
    // Started twice on purpose, to show that starts are not counted against stops.
    bar->startAnimating();
    EXPECT_FALSE(bar->isHidden());
    runFor(0.5);
    EXPECT_FALSE(bar->segmentRect().isEmpty());
    tabBar->setFrame(ui::Rect(0, 519, 480, 49));
    // Only the width follows the parent, from 320 to 480; the origin and the height of 2 stay.
    EXPECT_EQ(bar->frame(), ui::Rect(0, 0, 480, 2));
    bar->stopAnimating();  // one stop ends it, however often it was started
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->segmentRect().isEmpty());
}

TEST_F(SmallKindsTest, AnimatedImageViewTakesStillPicturesAndRefusesOtherBytes) {
    kinds::AnimatedImageView view(ui::Rect(0, 0, 40, 40));
    auto png = *ui::Image::filled({4, 4}, 1, ui::Color::red())->pngData();
    EXPECT_TRUE(view.setImageData(png));
    EXPECT_FALSE(view.isShowingAnimation());
    // Kept to show that refused bytes leave the earlier picture in place, as the same object and
    // not a copy.
    auto before = view.image();
    EXPECT_FALSE(view.setImageData({'n', 'o'}));
    EXPECT_EQ(view.image(), before);
}

TEST_F(SmallKindsTest, BlurSpreadsAnEdgeAndNothingStaysNothing) {
    // Black fills x from 0 to 10 and the right half stays transparent. The pixel at x = 11
    // therefore has alpha 0 before the blur, and alpha there afterwards can only have come across
    // the edge.
    auto image = ui::Image::draw({20, 20}, 1, [](ui::GraphicsContext& g) {
        g.setFillColor(ui::Color::black());
        g.fillRect(ui::Rect(0, 0, 10, 20));
    });
    auto blurred = kinds::ImageBlur::blurredImage(image, 5);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->size(), image->size());
    EXPECT_GT(blurred->colorAt(11, 10).a, 0.05) << "dark spreads past the edge";
    EXPECT_EQ(kinds::ImageBlur::blurredImage(nullptr, 5), nullptr);
}

}  // namespace
