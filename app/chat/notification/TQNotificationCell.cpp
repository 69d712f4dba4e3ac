/*
 * Shows one interaction notification in a fixed-height row. cellWithWidth makes the cell and build
 * creates its subviews once for that width; fill then writes a payload into them and can run again
 * when the row is reused. A cell made through the constructor alone has no subviews yet, so the
 * layout methods test their pointers before use. Whether the shortened comment is empty decides
 * between the three-line and the two-line layout.
 */
#include "app/chat/notification/TQNotificationCell.h"

#include <cstdio>

#include "app/service/TextCleaning.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/kinds/time/TimeAgo.h"

namespace {

constexpr double kPictureSide = 60;
constexpr double kMargin = 10;
constexpr double kTextLeft = 36;
// Top of the name line: three lines (name, comment, time) or two (name, time) in the row.
constexpr double kNameTopWithComment = 11;
// With two lines the time starts 24 below the name and is 14 high, so the pair runs from 21 to 59
// and its middle is 40, half of the row height of 80.
constexpr double kNameTopWithoutComment = 21;

// At most `limit` characters of UTF-8 text (a cut never splits a character).
std::string shown(const std::optional<std::string>& text, size_t limit) {
    return text ? tq::firstCharacters(*text, limit) : std::string();
}

std::shared_ptr<ui::Label> label(ui::Rect frame, ui::Font font, ui::Color color) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(font);
    l->setTextColor(color);
    l->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    return l;
}

}  // namespace

std::shared_ptr<TQNotificationCell> TQNotificationCell::cellWithWidth(double width, std::string reuseIdentifier) {
    auto cell = std::make_shared<TQNotificationCell>(Style::Default, std::move(reuseIdentifier));
    cell->build(width);
    return cell;
}

void TQNotificationCell::build(double width) {
    setFrame(ui::Rect(0, 0, width, kRowHeight));
    setBackgroundColor(ui::Color::whiteColor());
    auto content = contentView();
    // Measured inwards from the right edge: for a width of 320 the picture starts at 320 - 10 - 60
    // = 250, and the text gets 250 - 10 - 36 = 204.
    const double pictureX = width - kMargin - kPictureSide;
    const double textWidth = pictureX - kMargin - kTextLeft;

    // The tops given here equal what layoutLines(true) sets (icon 11 + 2, comment 11 + 23, time 11
    // + 45), so a change in one place needs the same change in the other.
    typeImageView_ = std::make_shared<ui::ImageView>(ui::Rect(12, 13, 16, 16));
    typeImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    userLabel_ = label(ui::Rect(kTextLeft, 11, textWidth, 20), ui::Font::boldSystemFont(15), ui::Color::black());
    commentLabel_ = label(ui::Rect(kTextLeft, 34, textWidth, 18), ui::Font::systemFont(14), ui::Color::rgb(51, 51, 51));
    timeLabel_ = label(ui::Rect(kTextLeft, 56, textWidth, 14), ui::Font::systemFont(11), ui::Color::rgb(153, 153, 153));

    activityImageView_ = std::make_shared<ui::ImageView>(ui::Rect(pictureX, kMargin, kPictureSide, kPictureSide));
    activityImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    activityImageView_->layer().setCornerRadius(2);
    // Aspect fill lets a picture that is not square reach past its frame; clipping cuts it to the
    // square and to the rounded corners.
    activityImageView_->setClipsToBounds(true);
    // The activity's words over its picture, as the feed shows them.
    activityContentLabel_ = label(ui::Rect(pictureX + 4, kMargin + 4, kPictureSide - 8, kPictureSide - 8),
                                  ui::Font::systemFont(10), ui::Color::whiteColor());
    activityContentLabel_->setNumberOfLines(3);
    activityContentLabel_->setTextAlignment(ui::TextAlignment::Center);
    activityContentLabel_->setShadowColor(ui::Color::black().withAlpha(0.5));
    activityContentLabel_->setShadowOffset(ui::Size{0, 1});

    // Later subviews lie on top, so the activity's text has to come after its picture or the
    // picture would cover it.
    for (const std::shared_ptr<ui::View>& v : std::vector<std::shared_ptr<ui::View>>{
             typeImageView_, userLabel_, commentLabel_, timeLabel_, activityImageView_, activityContentLabel_})
        content->addSubview(v);
    setSelectionStyle(SelectionStyle::Gray);
}

void TQNotificationCell::layoutLines(bool withComment) {
    if (!userLabel_ || !commentLabel_ || !timeLabel_ || !typeImageView_) return;
    // A like has no comment: name and time close up, the pair centred on the row's picture,
    // rather than a blank line between them.
    const double nameY = withComment ? kNameTopWithComment : kNameTopWithoutComment;
    auto moveTo = [](const std::shared_ptr<ui::View>& v, double y) {
        ui::Rect f = v->frame();
        v->setFrame(ui::Rect(f.origin.x, y, f.width(), f.height()));
    };
    moveTo(userLabel_, nameY);
    moveTo(typeImageView_, nameY + 2);
    commentLabel_->setHidden(!withComment);
    moveTo(commentLabel_, nameY + 23);
    moveTo(timeLabel_, withComment ? nameY + 45 : nameY + 24);
}

void TQNotificationCell::layoutNameLabel(const std::string& name, int64_t gender) {
    if (!userLabel_) return;
    userLabel_->setText(name);
    if (gender == 0) userLabel_->setTextColor(ui::Color::rgb(35, 191, 252));
    else if (gender == 1) userLabel_->setTextColor(ui::Color::rgb(252, 35, 168));
}

void TQNotificationCell::layoutTypeImageView(int64_t type) {
    if (!typeImageView_) return;
    // A type other than 0 or 1 clears the icon, so a reused row does not keep the icon of the
    // notification it showed before.
    if (type == 0) typeImageView_->setImage(ui::Image::named(kLikeImage));
    else if (type == 1) typeImageView_->setImage(ui::Image::named(kCommentImage));
    else typeImageView_->setImage(nullptr);
}

std::string TQNotificationCell::themeImageName(int64_t imageType) {
    char name[64];
    // An image type of 3 gives "theme_dynamic_3.jpg". The fixed part has 18 characters and a
    // 64-bit number at most 20 with its sign, so the 64-byte buffer cannot cut the name.
    std::snprintf(name, sizeof name, kThemeImageFormat, static_cast<long long>(imageType));
    return name;
}

void TQNotificationCell::fill(const TQNotificationData& data, double createdAt) {
    layoutNameLabel(shown(data.userName, kMaxShownCharacters), data.userGender);
    layoutTypeImageView(data.notificationType);
    // A missing comment and an empty one both end up as an empty string here, and either way the
    // row closes up to two lines.
    const std::string comment = shown(data.userComment, kMaxShownCharacters);
    if (commentLabel_) commentLabel_->setText(comment);
    layoutLines(!comment.empty());
    if (activityContentLabel_) activityContentLabel_->setText(shown(data.activityContent, kMaxShownCharacters));
    if (timeLabel_) timeLabel_->setText(kinds::TimeAgo::timeAgo(createdAt));
    if (!activityImageView_) return;
    if (data.activityImageType != 0) {
        // A reused row must not get the late photo of the row it showed before.
        kinds::RemoteImageView::cancelCurrentImageLoad(activityImageView_);
        activityImageView_->setImage(ui::Image::named(themeImageName(data.activityImageType)));
        return;
    }
    // The completion holds the picture view weakly, so a slow download does not keep the view of a
    // discarded row alive. An answer without an image changes nothing.
    std::weak_ptr<ui::ImageView> weak = activityImageView_;
    kinds::RemoteImageView::setImageWithURL(activityImageView_, data.activityPhotoUrl.value_or(""),
                                            ui::Image::named(kPlaceholderImage), [weak](ui::ImagePtr image, fnd::MaybeError) {
                                                auto view = weak.lock();
                                                if (view && image) view->setImage(image);
                                            });
}
