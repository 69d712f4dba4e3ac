/*
 * Builds and lays out one row of the conversation list. make() creates the cell and runs setup(),
 * which adds the views and constraints to the content view and keeps weak references to them.
 * layoutCellBadgeView() then stores the badge's text, width and bottom distance and asks for
 * layout. layoutSubviews() reads those constants back and computes the frames itself, giving the
 * name and preview whatever room the time and badge leave.
 */
#include "app/chat/list/TQChatListCell.h"

#include "app/service/TQAvatarTagFrame.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"

namespace {

constexpr double kMargin = 12;
// 12 + 45 + 10 = 67 points from the left edge, shared by the name pill and the preview line.
constexpr double kTextLeft = kMargin + TQChatListCell::kAvatarSide + 10;
constexpr double kPillTop = 12;
constexpr double kPillHeight = 20;
constexpr double kFootTop = 38;
constexpr double kTimeWidth = 90;
constexpr double kBadgeRightMargin = 12;
constexpr double kBadgeWithTime = 10;
constexpr double kBadgeWithoutTime = 22;

// The badge's red pill, a plain circle the width rule stretches sideways.
ui::ImagePtr badgeBackground() {
    const double side = TQChatListCell::kBadgeHeight;
    return ui::Image::draw(ui::Size{side, side}, ui::Screen::mainScreen()->scale(), [side](ui::GraphicsContext& ctx) {
        ui::Rect r{{0, 0}, {side, side}};
        // Clipping comes before the fill, so only the circle is painted and the corners stay
        // transparent.
        ctx.clipToPath(ui::BezierPath::roundedRect(r, side / 2));
        ctx.setFillColor(ui::Color::rgb(246, 74, 74));
        ctx.fillRect(r);
    });
}

}  // namespace

TQChatListCell::TQChatListCell(Style style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

// Use this instead of the constructor alone: without setup() the view references are empty and
// layoutCellBadgeView() returns without doing anything.
std::shared_ptr<TQChatListCell> TQChatListCell::make(Style style, std::string reuseIdentifier) {
    auto cell = std::make_shared<TQChatListCell>(style, std::move(reuseIdentifier));
    cell->setup();
    return cell;
}

void TQChatListCell::setup() {
    setStandardPartsHidden(true);
    setFrame(ui::Rect(0, 0, ui::Screen::mainScreen()->bounds().width(), kRowHeight));
    auto content = contentView();

    // Centred vertically: (68 - 45) / 2 puts the avatar 11.5 points from the top. Half the side as
    // corner radius makes it round.
    auto avatar = std::make_shared<ui::ImageView>(
        ui::Rect(kMargin, (kRowHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide));
    avatar->layer().setCornerRadius(kAvatarSide / 2);
    avatar->setClipsToBounds(true);
    avatar->setContentMode(ui::ContentMode::ScaleAspectFill);
    const ui::Rect a = avatar->frame();
    auto tag = std::make_shared<ui::ImageView>(tq::avatarTagFrameForAvatar(a));
    tag->setContentMode(ui::ContentMode::ScaleAspectFit);

    auto head = std::make_shared<TQUserInfoView>(ui::Rect(kTextLeft, kPillTop, 100, kPillHeight));
    head->awakeFromNib();
    // 100 is only a starting width; layoutSubviews() reads the constant again, so changing it
    // resizes the pill at the next layout.
    auto headWidth = std::make_shared<ui::LayoutConstraint>(head, ui::LayoutConstraint::Attribute::Width, 100);

    auto foot = std::make_shared<ui::Label>(ui::Rect(kTextLeft, kFootTop, 100, 18));
    foot->setFont(ui::Font::systemFont(13));
    foot->setTextColor(ui::Color::rgb(142, 142, 147));
    foot->setLineBreakMode(ui::LineBreakMode::TruncateTail);

    auto time = std::make_shared<ui::Label>(ui::Rect(0, kPillTop, kTimeWidth, kPillHeight));
    time->setFont(ui::Font::systemFont(11));
    time->setTextColor(ui::Color::rgb(170, 170, 170));
    time->setTextAlignment(ui::TextAlignment::Right);

    auto badgeBg = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 16, kBadgeHeight));
    badgeBg->setImage(badgeBackground());
    badgeBg->setHidden(true);
    auto badge = std::make_shared<ui::Label>(ui::Rect(0, 0, 16, kBadgeHeight));
    badge->setFont(ui::Font::systemFont(11));
    badge->setTextColor(ui::Color::whiteColor());
    badge->setTextAlignment(ui::TextAlignment::Center);
    auto badgeWidth = std::make_shared<ui::LayoutConstraint>(badge, ui::LayoutConstraint::Attribute::Width, 16);
    auto badgeBottom =
        std::make_shared<ui::LayoutConstraint>(badge, ui::LayoutConstraint::Attribute::Bottom, kBadgeWithoutTime);

    // Later views lie above earlier ones: the headwear over the avatar, and the count over its red
    // background.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{avatar, tag, head, foot, time, badgeBg, badge})
        content->addSubview(v);
    content->addConstraint(headWidth);
    content->addConstraint(badgeWidth);
    content->addConstraint(badgeBottom);

    // The members are weak, so they are set from locals that the content view already holds by
    // now; a view that was not added would vanish when setup() returns.
    cellImageView_ = avatar;
    cellAvatarTagView_ = tag;
    cellHeadView_ = head;
    cellHeadViewWidthConstraint_ = headWidth;
    cellFootLabel_ = foot;
    cellTimeLabel_ = time;
    cellBadgeLabel_ = badge;
    cellBadgeLabelWidthConstraint_ = badgeWidth;
    cellBadgeLabelBottomConstraint_ = badgeBottom;
    cellBadgeBg_ = badgeBg;
}

void TQChatListCell::layoutCellBadgeView(int64_t count, const std::optional<std::string>& time) {
    auto timeLabel = cellTimeLabel();
    auto badge = cellBadgeLabel();
    auto bg = cellBadgeBg();
    auto width = cellBadgeLabelWidthConstraint();
    auto bottom = cellBadgeLabelBottomConstraint();
    if (!timeLabel || !badge || !bg || !width || !bottom) return;

    timeLabel->setText(time.value_or(""));
    bottom->setConstant(time ? kBadgeWithTime : kBadgeWithoutTime);
    // The empty text matters as well as the hidden background: layoutSubviews() takes it as the
    // sign that the preview may use the badge's room. The width keeps its last value.
    if (count < 1) {
        bg->setHidden(true);
        badge->setText("");
        setNeedsLayout();
        return;
    }
    // The width follows the number of characters: 7 gives "7" at 16 points, 42 gives "42" at 22,
    // and 120 gives "99+" at 28.
    if (count <= 9) {
        badge->setText(std::to_string(count));
        width->setConstant(16);
    } else if (count <= 98) {
        badge->setText(std::to_string(count));
        width->setConstant(22);
    } else {
        badge->setText("99+");
        width->setConstant(28);
    }
    badge->setNeedsLayout();
    bg->setHidden(false);
    if (auto image = bg->image())
        bg->setImage(image->resizable(ui::EdgeInsets{0, 8, 0, 8}, ui::ImageResizingMode::Stretch));
    setNeedsLayout();
}

void TQChatListCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const ui::Rect bounds = contentView()->bounds();
    const double w = bounds.width(), h = bounds.height();

    auto time = cellTimeLabel();
    if (time) time->setFrame(ui::Rect(w - kMargin - kTimeWidth, kPillTop, kTimeWidth, kPillHeight));

    // Starts as if there were no badge; it moves left below only when the badge has text.
    double badgeLeft = w - kBadgeRightMargin;
    auto badge = cellBadgeLabel();
    auto widthC = cellBadgeLabelWidthConstraint();
    auto bottomC = cellBadgeLabelBottomConstraint();
    if (badge && widthC && bottomC) {
        const double bw = widthC->constant();
        // In a 320 × 68 content view with a time and count 42, the badge is 22 wide and lands at x
        // = 320 - 12 - 22 = 286, y = 68 - 10 - 16 = 42.
        ui::Rect r(w - kBadgeRightMargin - bw, h - bottomC->constant() - kBadgeHeight, bw, kBadgeHeight);
        badge->setFrame(r);
        if (auto bg = cellBadgeBg()) bg->setFrame(r);
        if (!badge->text().empty()) badgeLeft = r.minX();
    }

    if (auto head = cellHeadView()) {
        double pw = 100;
        if (auto c = cellHeadViewWidthConstraint()) pw = c->constant();
        // Space up to the time label less a gap of 4: at width 320 that is 320 - 12 - 90 - 67 - 4
        // = 147, so a wider pill is cut to 147. The lower bound of 0 avoids a negative width in a
        // very narrow row.
        const double room = (time ? w - kMargin - kTimeWidth : w) - kTextLeft - 4;
        head->setFrame(ui::Rect(kTextLeft, kPillTop, std::max(0.0, std::min(pw, room)), kPillHeight));
    }
    // At width 320 the preview gets 286 - 8 - 67 = 211 points beside a 22-point badge, and 308 - 8
    // - 67 = 233 without one.
    if (auto foot = cellFootLabel())
        foot->setFrame(ui::Rect(kTextLeft, kFootTop, std::max(0.0, badgeLeft - 8 - kTextLeft), 18));
}
