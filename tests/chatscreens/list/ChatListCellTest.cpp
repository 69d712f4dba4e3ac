/*
 * Checks the list's cell in isolation: cells are made directly and filled through their layout
 * methods, with no conversation or table behind them. The badge test reads back the constraint
 * constants first and then the frames after layout, so a right constant that layout does not
 * honour still fails. The preview test needs no cell, as it calls a static method of the list
 * controller. The name test feeds measured label widths into the head view's width constraint and
 * then compares frames in the cell's content view.
 */
#include <gtest/gtest.h>

#include "app/chat/list/TQChatListCell.h"
#include "app/chat/list/TQMainChatViewController.h"
#include "platform/backend/messaging/LocationMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ChatListCellTest : public testenv::Test {};

// One cell filled again and again, as the table reuses it: nothing of a bigger count stays.
TEST_F(ChatListCellTest, BadgeWidthTextAndPlaceFollowTheCount) {
    struct Case {
        int64_t count;
        std::optional<std::string> time;
        bool shown;
        std::string text;
        double width;  // checked only when shown
        double bottom;
    };
    // The order matters: the widest badge comes first, so a width or text left behind shows in the
    // rows after it. One character takes 16, two take 22 and "99+" takes 28. The cap starts at 99,
    // not 100: 98 is still "98". Zero and negative counts hide the badge. The bottom distance
    // depends on the time alone, 10 with one and 22 without, even while the badge is hidden.
    const std::vector<Case> cases = {
        {150, "刚刚", true, "99+", 28, 10},
        {0, "刚刚", false, "", 0, 10},
        {1, std::nullopt, true, "1", 16, 22},
        {9, "昨天", true, "9", 16, 10},
        {10, "昨天", true, "10", 22, 10},
        {98, std::nullopt, true, "98", 22, 22},
        {99, "3天前", true, "99+", 28, 10},
        {-4, std::nullopt, false, "", 0, 22},
        {150, std::nullopt, true, "99+", 28, 22},
    };
    auto cell = TQChatListCell::make();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.time ? " with time" : " without time"));
        cell->layoutCellBadgeView(c.count, c.time);
        // A missing time must empty the label, or the reused cell would keep the previous row's
        // text.
        EXPECT_EQ(cell->cellTimeLabel()->text(), c.time.value_or(""));
        EXPECT_EQ(cell->cellBadgeLabelBottomConstraint()->constant(), c.bottom);
        EXPECT_EQ(cell->cellBadgeLabel()->text(), c.text);
        EXPECT_EQ(cell->cellBadgeBg()->isHidden(), !c.shown);
        // A hidden badge has no width worth checking, so the 0 in those cases is only a filler.
        if (!c.shown) continue;
        EXPECT_EQ(cell->cellBadgeLabelWidthConstraint()->constant(), c.width);
        ASSERT_TRUE(cell->cellBadgeBg()->image());
        // One image has to cover widths from 16 to 28, so it must be stretchable.
        EXPECT_TRUE(cell->cellBadgeBg()->image()->isResizable());
        // Laid out: the badge keeps its width and its distance from the cell's bottom.
        cell->layoutIfNeeded();
        const ui::Rect r = cell->cellBadgeLabel()->frame();
        EXPECT_EQ(r.width(), c.width);
        // y grows downwards, so the content height minus the label's lower edge is the gap beneath
        // it.
        EXPECT_EQ(cell->contentView()->bounds().height() - r.maxY(), c.bottom);
        EXPECT_EQ(cell->cellBadgeBg()->frame(), r);
    }
}

// Text has its emoji aliases replaced, pictures and voice get a fixed tag, and a location shows
// its own text. Video and file messages give an empty preview, the same as an empty text.
TEST_F(ChatListCellTest, PreviewByMessageKind) {
    auto text = backend::TextMessage::messageWithText("好的:smile:明天见");
    auto location = backend::LocationMessage::messageWithLatitude(30.2, 120.1);
    location->setText("西湖边");
    struct Case {
        const char* what;
        backend::TypedMessagePtr message;
        std::string preview;
    };
    const std::vector<Case> cases = {
        {"text with an alias", text, "好的\U0001F604明天见"},
        {"picture", backend::TypedMessage::withMediaType(backend::MediaType::Image), "[图片]"},
        {"voice", backend::TypedMessage::withMediaType(backend::MediaType::Audio), "[语音]"},
        {"location", location, "西湖边"},
        {"video", backend::TypedMessage::withMediaType(backend::MediaType::Video), ""},
        {"file", backend::TypedMessage::withMediaType(backend::MediaType::File), ""},
        {"empty text", backend::TextMessage::messageWithText(""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.message);
        EXPECT_EQ(TQMainChatViewController::getMessageTitle(*c.message), c.preview);
    }
}

// Anyone picks his nickname: a long one is cut in the row and leaves the time, the gender icon
// and the tags whole and apart.
TEST_F(ChatListCellTest, ALongNameGivesWayToTheTimeAndTheIcons) {
    struct Case {
        const char* what;
        std::string name;
        std::optional<std::string> title;
        bool shapeshifted;
    };
    std::string latin(300, 'W');
    std::string chinese;
    // Each of these characters takes three bytes in UTF-8, so the name is 360 bytes but 120
    // characters long.
    for (int i = 0; i < 120; ++i) chinese += "长";
    // The third name starts with a right-to-left override, which flips the drawing direction; it
    // must be cut like the others. The short name is the counterpart that must not be cut at all.
    const std::vector<Case> cases = {
        {"latin", latin, std::nullopt, false},
        {"chinese with a title", chinese, std::string("夜行者"), false},
        {"override shapeshifted", "\u202e" + chinese, std::string("夜行者"), true},
        {"short", "小明", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cell = TQChatListCell::make();
        auto head = cell->cellHeadView();
        ASSERT_TRUE(head);
        // Both calls fill their label and return the width it wants. The two widths then determine
        // the head view's width, so they must come before the constraint is set.
        const double nameWidth = head->layoutUserNameLabel(c.name);
        const double titleWidth = head->layoutTitleLabel(c.title, nullptr);
        head->userGenderImageView()->setImage(ui::Image::named("icon_site_male"));
        cell->cellHeadViewWidthConstraint()->setConstant(
            head->getWidthForInfoViewFromNameWidth(nameWidth, titleWidth, c.shapeshifted, 2));
        // The time needs its text before layout, because the left edge of its label is the limit
        // for the parts checked below.
        cell->layoutCellBadgeView(1, std::string("刚刚"));
        // The cell goes first, since it gives the head view its size; the head view can then place
        // its own labels and icons within it.
        cell->layoutIfNeeded();
        head->layoutIfNeeded();

        const double timeLeft = cell->cellTimeLabel()->frame().minX();
        const auto content = cell->contentView();
        for (const auto& part : std::vector<std::shared_ptr<ui::View>>{
                 head->userNameLabel(), head->userGenderImageView(), head->userTitleLabel(), head->userSpecialIcon()}) {
            // Parts that are absent, hidden or without width take no room, such as the title when
            // the case has none.
            if (!part || part->isHidden() || part->frame().width() <= 0) continue;
            // The parts lie inside the head view, while timeLeft is measured in the content view,
            // so their frames are converted before comparing.
            const ui::Rect r = part->convertRectToView(part->bounds(), content);
            EXPECT_LE(r.maxX(), timeLeft + 0.01);
        }
        const ui::Rect name = head->userNameLabel()->frame();
        // The name and the gender icon are compared in the head view's own coordinates, so no
        // conversion is needed.
        EXPECT_LE(name.maxX(), head->userGenderImageView()->frame().minX());
        if (c.name == "小明") {
            // A name that fits keeps its full measured width; without this check, cutting names
            // that have room would pass unnoticed.
            EXPECT_DOUBLE_EQ(name.width(), nameWidth);
        }
    }
}

}  // namespace
