/*
 * Checks that nicknames of very different lengths never spill out of their place in feed rows,
 * comment rows, the post page and quoted replies. The first three share one helper, which compares
 * the pixels a name paints with the frames of the views around it. Rows are filled from view
 * models built by hand, while the post page gets an activity from the loaded feed. The reply test
 * measures the text first and then the painted bubble.
 */
#include <gtest/gtest.h>

#include "app/activity/TQActivityCommentTableViewCell.h"
#include "app/activity/TQActivityTableViewCell.h"
#include "app/activity/TQCommentRowMeasure.h"
#include "app/model/TQComment.h"
#include "platform/ui/text/TextLayout.h"
#include "app/activity/detail/TQActivityDetailsViewController.h"
#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "tests/activity/FeedFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace activitytest {
namespace {

// Anyone picks his nickname, of any length. Wherever a row shows one, a name of 1, 15 or 200
// characters is painted inside its own label, cut with "…", and no pixel of it lands on the
// row's buttons, icons, title pill or time.
std::string nameOf(size_t characters) {
    // Alternates two characters, so nameOf(3) is "名长名". Each takes three bytes in UTF-8: 200
    // characters make 600 bytes.
    std::string name;
    for (size_t i = 0; i < characters; ++i) name += i % 2 ? "长" : "名";
    return name;
}

// One character always fits; the longer ones test the room at and far beyond a usual name.
const size_t kLengths[] = {1, 15, 200};

// The name's ink lies across its own label only, and none of it on `kept`.
void expectNameKeepsToItsRoom(const std::shared_ptr<ui::Label>& name, const std::shared_ptr<ui::View>& root,
                              const std::vector<std::pair<const char*, std::shared_ptr<ui::View>>>& kept) {
    ASSERT_TRUE(name);
    // Painted pixels are compared, not the label's frame, because a label may be wider than the
    // text it shows.
    const auto ink = uitest::inkOf(name, *root);
    ASSERT_GT(ink.change.pixels, 0) << "the name is painted";
    const ui::Rect label = uitest::frameIn(*name, root);
    // Half a point is allowed for the soft edges of letters.
    EXPECT_GE(ink.change.bounds.minX(), label.minX() - 0.5);
    EXPECT_LE(ink.change.bounds.maxX(), label.maxX() + 0.5);
    EXPECT_GE(ink.change.bounds.minX(), 0);
    EXPECT_LE(ink.change.bounds.maxX(), root->bounds().width());
    for (const auto& [what, view] : kept) {
        // Views that are absent, hidden or empty are skipped, so a caller that needs one to be
        // shown must check that itself.
        if (!view || view->isHidden() || view->bounds().isEmpty()) continue;
        EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*view, root)), 0) << "the name is painted over " << what;
        // Not being painted over is not enough: a long name could also shove a neighbour past the
        // row's edge, where it would overlap nothing.
        EXPECT_TRUE(uitest::within(uitest::frameIn(*view, root), root->bounds())) << what << " is pushed off the row";
    }
}

// Joins the feed fixture with a length parameter, which the tests read through GetParam().
class NameRoomTest : public FeedTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(NameRoomTest, RowsKeepTheNameInItsRoom) {
    const std::string name = nameOf(GetParam());
    TQActivityViewModel m;
    m.setIsSpecial(true);
    m.setAvatarImageUrl(std::string("card_figure_3"));
    m.setNickname(name);
    m.setTitle(std::string("夜行者"));
    m.setTitleIcon(ui::Image::named("dynamic_channel-name_bg"));
    m.setSpecialImage(ui::Image::named("label_shapeshifting-"));
    m.setActivityContent(std::string("今天的晚霞好美"));
    m.setDetails("北京市 · 刚刚");
    m.setActivityImage(ui::Image::named("theme_dynamic_3.jpg"));
    m.setLikeNumStr("3");
    auto row = TQActivityTableViewCell::cellInit();
    ASSERT_TRUE(row);
    row->fillWithViewModel(m, 0);
    // Frames are settled here; the helper reads them right afterwards.
    row->layoutIfNeeded();
    {
        SCOPED_TRACE("feed row");
        expectNameKeepsToItsRoom(row->userName(), row,
                                 {{"私聊", row->toChatButton()},
                                  {"the title pill", row->userTitleBg()},
                                  {"the shapeshift badge", row->specialImageView()},
                                  {"the details line", row->someActivityInfo()}});
        // The helper passes over a hidden pill, so a row that made room by hiding the title would
        // go unnoticed without this.
        EXPECT_FALSE(row->userTitleBg()->isHidden());
    }

    TQActivityCommentViewModel c;
    c.setCommentNickname(name);
    c.setCommentContent("好");
    c.setCommentDetials("北京市 · 刚刚");
    c.setCommentTitle(std::string("话痨"));
    c.setCommentTitleIcon(ui::Image::named("dynamic_channel-name_bg"));
    c.setCommentGenderIcon(ui::Image::named("icon_site_male"));
    c.setCommentSpecialIcon(ui::Image::named("label_shapeshifting-"));
    c.setIsSpecial(true);
    c.setAvatarImageUrl(std::string("card_figure_5"));
    auto comment = TQActivityCommentTableViewCell::commentCellInit();
    ASSERT_TRUE(comment);
    // The bubble width is passed in by the caller; here it is a fixed 120, as the name and not the
    // bubble is under test.
    comment->fillWithViewModel(c, 120, 0);
    comment->layoutIfNeeded();
    {
        SCOPED_TRACE("comment row");
        expectNameKeepsToItsRoom(comment->userName(), comment,
                                 {{"回复", comment->commentReplay()},
                                  {"the gender icon", comment->gender()},
                                  {"the title pill", comment->userTitleBg()},
                                  {"the shapeshift badge", comment->specialIcon()},
                                  {"the time", comment->commentInfo()}});
        // As in the feed row: the title has to stay visible beside the longest name.
        EXPECT_FALSE(comment->userTitleBg()->isHidden());
    }
}

// The post page's author row: the name keeps to the room before "•••", the title pill beside it.
TEST_P(NameRoomTest, PostPageKeepsTheNameInItsRoom) {
    auto feed = makePage();
    ASSERT_FALSE(feed->activityArr().empty());
    auto activity = feed->activityArr().front();
    activity->setIsSpecial(0);  // the author's own name, not a card's
    activity->setCreatorNickname(nameOf(GetParam()));
    activity->setCreatorTitle("单身贵族");
    auto page = std::make_shared<TQActivityDetailsViewController>();
    page->setThisActivity(activity);
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(page);
    runFor(1);
    window->layoutIfNeeded();
    // The label keeps the whole name as its text; cutting it to the room is left to the painting.
    ASSERT_EQ(page->userName()->text(), nameOf(GetParam()));
    expectNameKeepsToItsRoom(page->userName(), page->view(),
                             {{"•••", page->more()},
                              {"返回", page->back()},
                              {"the title pill", page->userTitlebg()},
                              {"the details line", page->details()}});
    // The helper skips an empty pill, so its width is checked apart: a long name must not squeeze
    // it to nothing.
    EXPECT_GT(page->userTitlebg()->frame().width(), 8);
}

// A reply quotes the name it answers: cut with "…" as a name label cuts it, so "回复", the
// name and "：" take one line of the bubble, the reply's own words follow at once, and the
// text is painted inside its bubble.
TEST_P(NameRoomTest, AReplyLineCutsTheNameItQuotes) {
    const std::string name = nameOf(GetParam());
    auto record = TQComment::object();
    record->setCommentCreatorName("回复的人");
    record->setCommentLocation("北京市");
    record->setToUserName(name);
    record->setCommentContent("谢谢你的评论");
    const auto model = TQActivityCommentViewModel::initWithData(record);
    const std::string text = model.commentContent();
    // rfind with position 0 can match at the start only, so this tests the prefix.
    ASSERT_EQ(text.rfind("回复", 0), 0u);
    const std::string words = "：谢谢你的评论";
    // Keeps the subtraction in the next line from wrapping below zero on a text that is too short.
    ASSERT_GE(text.size(), words.size());
    EXPECT_EQ(text.substr(text.size() - words.size()), words);
    const ui::Font font = ui::Font::systemFont(15);
    // 184 points, the width in which the quoted name has to fit on one line.
    const double line = 320 - 112 - 24;
    // Measures the text up to and including "：". The words are 21 bytes and "：" is 3, so the last
    // 18 bytes, the six characters of the reply itself, are left out.
    EXPECT_LE(ui::textSize(text.substr(0, text.size() - words.size() + std::string("：").size()), font).width, line);
    // At most two lines: one for the quoted name, and one more for reply words that do not fit
    // after it.
    EXPECT_LE(ui::textSize(text, font, {line, 0}).height, 2 * ui::textSize("好", font, {line, 0}).height + 0.5);

    // The row height and bubble width both come from this measurement, so the cell is filled with
    // sizes that belong to this text.
    const auto measured = TQCommentRowMeasure::measure(text, model.commentDetials(), 320);
    auto cell = TQActivityCommentTableViewCell::commentCellInit();
    ASSERT_TRUE(cell);
    cell->setFrame(ui::Rect(0, 0, 320, measured.rowHeight));
    cell->fillWithViewModel(model, measured.bubbleWidth, 0);
    cell->layoutIfNeeded();
    const auto ink = uitest::inkOf(cell->commentContent(), *cell);
    ASSERT_GT(ink.change.pixels, 0);
    // The ink is compared with the bubble's frame in the cell's coordinates; a measurement too
    // small for the text would let it run out.
    EXPECT_TRUE(uitest::within(ink.change.bounds, uitest::frameIn(*cell->commentBg(), cell)))
        << "the text is painted outside its bubble";
}

// Runs the three tests above for each length, nine in all, with names ending in 1_characters,
// 15_characters and 200_characters.
INSTANTIATE_TEST_SUITE_P(Lengths, NameRoomTest, ::testing::ValuesIn(kLengths),
                         [](const auto& info) { return std::to_string(info.param) + "_characters"; });

}  // namespace
}  // namespace activitytest
