/*
 * Builds and fills the parts that both kinds of comment row share. buildCommonParts creates the
 * views and connects them to weak outlets; fillCommon then copies a model into them and can run
 * again on a reused row. Final positions are not decided here: measured widths are stored in the
 * constants of two width constraints, and the subclass's layoutSubviews reads them to set the
 * frames. That is why a change of width ends in setNeedsLayout.
 */
#include "app/activity/TQActivityCommentCellBase.h"

#include "app/service/TQShareFunction.h"
#include "app/viewmodel/TQActivityCommentViewModel.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/kinds/image/RemoteImageView.h"

TQActivityCommentCellBase::TQActivityCommentCellBase(std::string reuseIdentifier)
    : ui::TableViewCell(Style::Default, std::move(reuseIdentifier)) {}

// The outlets hold constraints weakly, so the one returned here lives on through the view it was
// added to.
std::shared_ptr<ui::LayoutConstraint> TQActivityCommentCellBase::widthConstraint(const std::shared_ptr<ui::View>& view,
                                                                                 double width) {
    auto c = std::make_shared<ui::LayoutConstraint>(view, ui::LayoutConstraint::Attribute::Width, width);
    view->addConstraint(c);
    return c;
}

void TQActivityCommentCellBase::buildCommonParts(double width) {
    setStandardPartsHidden(true);
    // 94 points are 39 above the bubble, 43 of bubble and 12 below, the same sums the subclasses
    // use in layoutSubviews.
    setFrame(ui::Rect(0, 0, width, 94));
    auto content = contentView();
    content->setFrame(bounds());
    auto head = std::make_shared<ui::ImageView>(ui::Rect(10, 10, 36, 36));
    head->setContentMode(ui::ContentMode::ScaleAspectFill);
    auto gender = std::make_shared<ui::ImageView>(ui::Rect(0, 15, 12, 12));
    gender->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto titleBg = std::make_shared<ui::ImageView>(ui::Rect(0, 12, 0, 18));
    auto title = std::make_shared<ui::Label>(ui::Rect(0, 12, 0, 18));
    title->setFont(ui::Font::systemFont(11));
    title->setTextColor(ui::Color::whiteColor());
    title->setTextAlignment(ui::TextAlignment::Center);
    auto special = std::make_shared<ui::ImageView>(ui::Rect(0, 12, 18, 18));
    special->setContentMode(ui::ContentMode::ScaleAspectFit);
    auto bubble = std::make_shared<ui::ImageView>(ui::Rect(0, 39, 0, 43));
    auto text = std::make_shared<ui::Label>(ui::Rect(12, 0, 0, 21));
    text->setFont(ui::Font::systemFont(15));
    text->setTextColor(ui::Color::rgb(51, 51, 51));
    auto info = std::make_shared<ui::Label>(ui::Rect(12, 21, 0, 21));
    info->setFont(ui::Font::systemFont(11));
    info->setTextColor(ui::Color::rgb(150, 150, 150));
    // Later views lie above earlier ones, so the title has to come after its background. The two
    // text labels go into the bubble instead, so their frames count from its corner.
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{head, gender, titleBg, title, special, bubble})
        content->addSubview(v);
    bubble->addSubview(text);
    bubble->addSubview(info);
    setHeadPhoto(head);
    setGender(gender);
    setUserTitleBg(titleBg);
    setUserTitle(title);
    setUserTitleWidthConstraint(widthConstraint(title, 0));
    setSpecialIcon(special);
    setCommentBg(bubble);
    setCommentBgWidthConstraint(widthConstraint(bubble, 0));
    setCommentContent(text);
    setCommentInfo(info);

    // What loading from the nib does.
    head->layer().setCornerRadius(18);
    head->setClipsToBounds(true);
    text->setNumberOfLines(0);
    info->setNumberOfLines(0);
    special->setHidden(true);
}

void TQActivityCommentCellBase::layoutUserTitleLabel(const std::optional<std::string>& title) {
    auto label = userTitle();
    auto c = userTitleWidthConstraint();
    // Leaves before touching the text, so the label and its stored width cannot disagree.
    if (!label || !c) return;
    if (title && !title->empty()) {
        label->setText(*title);
        // The text must be set first because the label itself is measured. The huge width keeps a
        // long title on one line, so the result is its natural width; shortening is left to
        // layoutSubviews.
        ui::Rect r = TQShareFunction::getLabelRectWith(*label, ui::Size{1e9, label->bounds().height()});
        c->setConstant(r.width() + extraTitleWidth());
    } else {
        label->setText("");
        c->setConstant(0);
    }
    setNeedsLayout();
}

void TQActivityCommentCellBase::layoutCommentBgWidthConstraint(double width) {
    if (auto c = commentBgWidthConstraint()) c->setConstant(width);
    setNeedsLayout();
}

void TQActivityCommentCellBase::fillCommon(const TQActivityCommentViewModel& m, double bubbleWidth) {
    if (auto head = headPhoto()) {
        const auto& url = m.avatarImageUrl();
        if (m.isSpecial() || !url || url->empty()) {
            // A reused row may still be loading the previous user's avatar; without the cancel
            // that picture could arrive late and replace this one. For a special model the url is
            // used as the name of a bundled image.
            kinds::RemoteImageView::cancelCurrentImageLoad(head);
            head->setImage(m.isSpecial() && url ? ui::Image::named(*url)
                                                : TQGenderLook::avatarPlaceholderOrNeutral(m.avatarDefaultImage()));
        } else {
            kinds::RemoteImageView::setImageWithURL(head, *url,
                                                    TQGenderLook::avatarPlaceholderOrNeutral(m.avatarDefaultImage()));
        }
    }
    if (auto g = gender()) g->setImage(m.commentGenderIcon());
    // The neutral fallback is asked for only when there is title text to put on it.
    if (auto bg = userTitleBg())
        bg->setImage(m.commentTitle() && !m.commentTitle()->empty()
                         ? TQGenderLook::titleBackgroundOrNeutral(m.commentTitleIcon())
                         : m.commentTitleIcon());
    layoutUserTitleLabel(m.commentTitle());
    if (auto bg = commentBg()) bg->setImage(m.commentBgImage());
    if (auto t = commentContent()) t->setText(m.commentContent());
    if (auto i = commentInfo()) i->setText(m.commentDetials());
    layoutCommentBgWidthConstraint(bubbleWidth);
    if (auto s = specialIcon()) {
        // The subclasses test isHidden when they share out the row, so a hidden icon takes no room
        // there.
        s->setHidden(!m.isSpecial());
        s->setImage(m.commentSpecialIcon());
    }
    setBackgroundColor(ui::Color::clear());
}
