/*
 * Checks how view models turn into table rows: the feed cell, the two comment cells, and the
 * measuring of comment heights and bubble widths. The cells are built, filled through
 * fillWithViewModel and then read back through their subviews and constraints, often after several
 * fills of the same cell, since a reused cell must show nothing of its earlier row. Expected
 * widths are measured in the tests with TQShareFunction instead of being written as numbers, so
 * they follow the fonts in use. The last test renders a whole cell and counts pixels.
 */
#include <gtest/gtest.h>

#include "app/activity/TQActivityCommentSelfTableViewCell.h"
#include "app/activity/TQActivityCommentTableViewCell.h"
#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQCommentBubbleWidths.h"
#include "app/activity/TQCommentRowMeasure.h"
#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestEnvironment.h"

namespace {

class RowsTest : public testenv::Test {};

// Builds a feed row in which two flags choose the image sources. A special row names a bundled
// picture in the avatar URL field, others give a real URL. With photo set only the activity image
// URL is filled, otherwise only the ready image.
TQActivityViewModel model(bool special, bool photo, const std::string& likes, std::optional<std::string> channel) {
    TQActivityViewModel m;
    m.setIsSpecial(special);
    m.setAvatarImageUrl(special ? std::optional<std::string>("card_figure_3") : std::optional<std::string>("https://backend.local/files/a.jpg"));
    m.setAvatarDefaultImage(ui::Image::named("dynamic_loading"));
    m.setNickname(special ? "狐仙#0042" : "晚风");
    m.setTitle(std::string("夜行者"));
    m.setTitleIcon(ui::Image::named("dynamic_channel-name_bg"));
    m.setActivityContent(std::string("今天的晚霞好美"));
    m.setDetails("北京市 · 刚刚");
    if (photo) m.setActivityImageUrl(std::string("https://backend.local/files/p.jpg"));
    else m.setActivityImage(ui::Image::named("theme_dynamic_3.jpg"));
    m.setLikeNumStr(likes);
    m.setLikeImage(ui::Image::named("dynamic_icon_like_default_35&30"));
    m.setChannelName(std::move(channel));
    return m;
}

TEST_F(RowsTest, FillingAFeedRowSetsEverythingAgain) {
    struct Case {
        bool special, photo;
        const char* likes;
        std::optional<std::string> channel;
        const char* shownLikes;
        bool channelShown;
    };
    // The four rows cover each pairing of special and photo once, and neighbours always differ in
    // special, so each fill has to undo the avatar of the one before. A like count of "0" shows as
    // empty text, and a channel that is absent or empty hides its view.
    const Case cases[] = {
        {false, true, "3", std::string("周末去哪儿"), "3", true},
        {true, false, "0", std::nullopt, "", false},
        {false, false, "12", std::string(""), "12", false},
        {true, true, "0", std::string("美食"), "", true},
    };
    // One cell reused for every case: nothing of an earlier row survives.
    auto cell = TQActivityTableViewCell::cellInit();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), TQActivityTableViewCell::kClassName);
    EXPECT_EQ(cell->headPhoto()->layer().cornerRadius(), 23);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        cell->fillWithViewModel(model(c.special, c.photo, c.likes, c.channel), static_cast<long>(i));
        EXPECT_EQ(cell->activityLike()->text(), c.shownLikes) << i;
        EXPECT_EQ(cell->toChannelView()->isHidden(), !c.channelShown) << i;
        // The row index passed to the fill comes back as the tag of both buttons, so it has to
        // change with each reuse.
        EXPECT_EQ(cell->addLike()->tag(), static_cast<int>(i));
        EXPECT_EQ(cell->toChatButton()->tag(), static_cast<int>(i));
        EXPECT_EQ(cell->activityText()->text(), "今天的晚霞好美");
        if (c.special) {
            EXPECT_EQ(cell->headPhoto()->image(), ui::Image::named("card_figure_3")) << i;
        } else {
            EXPECT_EQ(kinds::RemoteImageView::imageURL(cell->headPhoto()), "https://backend.local/files/a.jpg") << i;
        }
        if (c.photo) {
            EXPECT_EQ(kinds::RemoteImageView::imageURL(cell->activityPhoto()), "https://backend.local/files/p.jpg");
        } else {
            EXPECT_EQ(cell->activityPhoto()->image(), ui::Image::named("theme_dynamic_3.jpg")) << i;
        }
        if (c.channelShown) {
            // The expected width is the name measured at 12 points inside a 320 by 20 box, plus
            // 10. The tolerance of 1 leaves room for rounding.
            double measured = TQShareFunction::getLabelRectWith(*c.channel, ui::Font::systemFont(12), ui::Size{320, 20}).width();
            EXPECT_NEAR(cell->toChannelViewWidthConstraint()->constant(), measured + 10, 1) << i;
        }
        // Filling never adds constraints.
        EXPECT_EQ(cell->userName()->constraints().size(), 1u);
    }
}

TEST_F(RowsTest, AChannelNameWiderThanTheScreenKeepsToIt) {
    auto cell = TQActivityTableViewCell::cellInit();
    cell->layoutToChannelView(std::string(200, 'W'));
    // The measuring is capped at 320 and 10 is added, so 330 is the most the constraint may hold.
    // The lower bound shows that a long name really uses the width.
    EXPECT_LE(cell->toChannelViewWidthConstraint()->constant(), 320 + 10);
    EXPECT_GT(cell->toChannelViewWidthConstraint()->constant(), 300);
}

TEST_F(RowsTest, CommentRowHeightsAndBubbles) {
    // On a 320 wide screen the text may take 320 - 112 - 24 = 184. The bubble adds the 24 back, so
    // a text that fills the line gives a bubble of 208.
    const double maxWidth = 320 - 112 - 24;
    struct Case {
        std::string text, details;
        double height;  // 0: more than one line
        bool fullWidth;
    };
    // One short line gives a row of 94. The 60 letters in the second row cannot fit in 184 and
    // force a wrap. The third row keeps the text at one character, so its details line decides the
    // width.
    const Case cases[] = {
        {"好", "刚刚", 94, false},
        {std::string(60, 'x') + "这是一条很长很长的评论，一行放不下，要换到下一行去才能看完", "刚刚", 0, true},
        {"好", "北京市 · 三小时前", 94, false},
    };
    for (const auto& c : cases) {
        auto m = TQCommentRowMeasure::measure(c.text, c.details, 320);
        if (c.height > 0) {
            EXPECT_DOUBLE_EQ(m.rowHeight, c.height) << c.text;
        } else {
            EXPECT_GT(m.rowHeight, 94) << c.text;
        }
        if (c.fullWidth) {
            EXPECT_DOUBLE_EQ(m.bubbleWidth, maxWidth + 24);
        }
    }
    // A details line wider than the text widens the bubble to its width + 1.
    auto wide = TQCommentRowMeasure::measure("好", cases[2].details, 320);
    // The height of 1e9 is in effect no limit, so only the 184 can restrict the measured width.
    double details = TQShareFunction::getLabelRectWith(cases[2].details, ui::Font::systemFont(11),
                                                       ui::Size{maxWidth, 1e9}).width();
    EXPECT_NEAR(wide.bubbleWidth, details + 1 + 24, 0.01);
    // A row filled before it was measured gets its width on demand.
    TQCommentBubbleWidths widths(320);
    EXPECT_FALSE(widths.hasWidth(4));
    // Asking for the width measures the row and also remembers it, so the order of these three
    // checks matters.
    EXPECT_NEAR(widths.widthForRow(4, "好", cases[2].details), wide.bubbleWidth, 0.01);
    EXPECT_TRUE(widths.hasWidth(4));
}

TEST_F(RowsTest, CommentRowsFillAndReactToOneLongPressPerPress) {
    TQActivityCommentViewModel m;
    m.setCommentNickname(std::string("路过的猫"));
    m.setCommentContent("好");
    m.setCommentDetials("刚刚");
    m.setCommentTitle(std::string("话痨"));
    m.setIsSpecial(true);
    m.setAvatarImageUrl(std::string("card_figure_5"));
    auto other = TQActivityCommentTableViewCell::commentCellInit();
    auto mine = TQActivityCommentSelfTableViewCell::commentSelfCellInit();
    ASSERT_TRUE(other && mine);
    int presses = 0;
    // Three rounds stand for three reuses of the cell. The long press action is set anew each
    // time, yet one recogniser must remain; adding one per round would leave three.
    for (int reuse = 0; reuse < 3; ++reuse) {
        other->fillWithViewModel(m, 80, 2);
        other->setLongPressAction([&](TQActivityCommentTableViewCell&) { ++presses; });
    }
    EXPECT_EQ(other->gestureRecognizers().size(), 1u);
    // The cell was filled for row 2 and carries that number itself, while its two buttons carry it
    // with 100 added.
    EXPECT_EQ(other->commentReplay()->tag(), 102);
    EXPECT_EQ(other->headButton()->tag(), 102);
    EXPECT_EQ(other->tag(), 2);
    EXPECT_FALSE(other->specialIcon()->isHidden());
    EXPECT_EQ(other->headPhoto()->image(), ui::Image::named("card_figure_5"));
    EXPECT_EQ(other->commentBgWidthConstraint()->constant(), 80);
    // The title is measured without a width limit at a height of 18. This cell adds one point to
    // the result; the cell for the user's own comments, checked below, takes it as it is.
    double title = TQShareFunction::getLabelRectWith(*other->userTitle(), ui::Size{1e9, 18}).width();
    EXPECT_DOUBLE_EQ(other->userTitleWidthConstraint()->constant(), title + 1);
    mine->fillWithViewModel(m, 80);
    EXPECT_DOUBLE_EQ(mine->userTitleWidthConstraint()->constant(), title);
    // The same cell is filled again with a plain comment, so the icon and the title width left by
    // the special one have to be taken back.
    m.setIsSpecial(false);
    m.setCommentTitle(std::nullopt);
    mine->fillWithViewModel(m, 60);
    EXPECT_TRUE(mine->specialIcon()->isHidden());
    EXPECT_EQ(mine->userTitleWidthConstraint()->constant(), 0);
}

// The text over the photo is outlined (black edge, white fill) and the title sits on its pill.
TEST_F(RowsTest, PaintedRowShowsOutlinedTextAndThePill) {
    auto cell = TQActivityTableViewCell::cellInit();
    auto m = model(false, false, "3", std::nullopt);
    m.setActivityImage(nullptr);  // a plain grey photo area: the outline must come from the text
    cell->fillWithViewModel(m, 0);
    // The view is cleared directly as well, so no picture is left to supply dark or white pixels
    // to the counts below.
    cell->activityPhoto()->setImage(nullptr);
    // The rectangles converted below depend on finished frames, so the layout has to run first.
    cell->layoutIfNeeded();
    // The image has two pixels per point, which is why each coordinate below is doubled before a
    // pixel is read.
    auto image = ui::Renderer::render(*cell, 2);
    ASSERT_TRUE(image);
    ui::Rect text = cell->activityText()->convertRectToView(cell->activityText()->bounds(), cell);
    int dark = 0, white = 0;
    for (int y = static_cast<int>(text.minY() * 2); y < static_cast<int>(text.maxY() * 2); ++y)
        for (int x = static_cast<int>(text.minX() * 2); x < static_cast<int>(text.maxX() * 2); ++x) {
            ui::Color c = image->colorAt(x, y);
            // Only nearly black and nearly white pixels count. Blended edge pixels and a mid grey
            // background fall between the limits and are ignored.
            if (c.r < 0.2 && c.g < 0.2 && c.b < 0.2) ++dark;
            if (c.r > 0.95 && c.g > 0.95 && c.b > 0.95) ++white;
        }
    EXPECT_GT(dark, 50);
    EXPECT_GT(white, 50);
    ui::Rect pill = cell->userTitleBg()->convertRectToView(cell->userTitleBg()->bounds(), cell);
    EXPECT_FALSE(cell->userTitleBg()->isHidden());
    // The pill has to be wider than the title's own width, so that it shows at the sides of the
    // text.
    EXPECT_GT(pill.width(), cell->userTitleWidthConstraint()->constant());
    ui::Color mid = image->colorAt(static_cast<int>(pill.midX() * 2), static_cast<int>(pill.midY() * 2));
    EXPECT_FALSE(mid.r > 0.95 && mid.g > 0.95 && mid.b > 0.95);  // not the white card behind
}

}  // namespace
