/*
 * Builds, fills and lays out one row of the activity feed. The nib factory creates the views at
 * fixed places on a white card; fillWithViewModel then writes a model into them and stores the
 * measured widths of name, title and channel in width constraints. layoutSubviews reads those
 * constants later and shares out the name row. Rows are reused, so a fill has to set or clear
 * whatever an earlier model may have left behind: pictures, texts, tags, fonts and animations.
 */
#include "app/activity/TQActivityTableViewCell.h"

#include <cmath>

#include "app/activity/TQDetailsLineFit.h"
#include "app/service/TQAvatarTagFrame.h"
#include "app/shell/TQCustom.h"
#include "app/viewmodel/TQActivityViewModel.h"
#include "app/viewmodel/TQNameRowFit.h"
#include "app/viewmodel/TQGenderLook.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"
#include "platform/ui/text/TextLayout.h"

namespace {

// The row as laid out for a 320-point screen; widths follow the cell's width.
constexpr double kCardInset = 8;
// The corner radius of 23 set in registerNib is half of this side; the two have to change together
// to keep the avatar round.
constexpr double kAvatar = 46;
constexpr double kNameX = 64, kNameY = 12, kLineHeight = 18;
// The photo ends at 62 + 196 = 258. The channel pill and the like bar are placed from the same two
// values and move with it.
constexpr double kPhotoTop = 62, kPhotoHeight = 196;
constexpr double kPillPadding = 6;
constexpr double kNameGap = 6, kTagGap = 4;
// Counted from the card's right edge. On a 320-point screen the card is 304 wide, so the chat
// button starts at 258.
constexpr double kChatButtonInset = 46;
constexpr double kDetailsFontSize = 11;

ui::Color textGrey() { return ui::Color::rgb(140, 140, 140); }

// The constant serves as storage for a measured width: the layout*Label methods write it and
// layoutSubviews reads it.
std::shared_ptr<ui::LayoutConstraint> widthConstraint(const std::shared_ptr<ui::View>& view, double width) {
    auto c = std::make_shared<ui::LayoutConstraint>(view, ui::LayoutConstraint::Attribute::Width, width);
    view->addConstraint(c);
    return c;
}

// Shows a bundle picture or a remote one with its placeholder; a view without either is emptied.
void showPicture(const std::shared_ptr<ui::ImageView>& view, bool fromBundle, const std::optional<std::string>& name,
                 const ui::ImagePtr& placeholder) {
    if (!view) return;
    // Nothing has to be downloaded in these cases. A load left from the row's previous use is
    // cancelled first, or its picture could appear over the one set here.
    if (fromBundle || !name || name->empty()) {
        kinds::RemoteImageView::cancelCurrentImageLoad(view);
        // A bundle picture without a name falls back to the placeholder, and a null placeholder
        // empties the view.
        view->setImage(fromBundle && name ? ui::Image::named(*name) : placeholder);
        return;
    }
    kinds::RemoteImageView::setImageWithURL(view, *name, placeholder);
}

}  // namespace

TQActivityTableViewCell::TQActivityTableViewCell() : ui::TableViewCell(Style::Default, kClassName) {}

void TQActivityTableViewCell::registerNib() {
    // The factory runs when a cell is loaded, so the screen width is read then and not at
    // registration.
    ui::Nib::registerNib(kClassName, [](const std::shared_ptr<void>&) {
        const double width = ui::Screen::mainScreen()->bounds().width();
        auto cell = std::make_shared<TQActivityTableViewCell>();
        cell->setFrame(ui::Rect(0, 0, width, kRowHeight));
        cell->setStandardPartsHidden(true);
        auto content = cell->contentView();
        content->setFrame(cell->bounds());

        auto card = std::make_shared<ui::View>(ui::Rect(kCardInset, 6, width - 2 * kCardInset, kRowHeight - 6));
        card->setBackgroundColor(ui::Color::whiteColor());
        card->layer().setCornerRadius(4);
        content->addSubview(card);

        auto head = std::make_shared<ui::ImageView>(ui::Rect(10, 8, kAvatar, kAvatar));
        head->setContentMode(ui::ContentMode::ScaleAspectFill);
        card->addSubview(head);
        // A sibling of the avatar and not its child, because the avatar clips its content to a
        // circle and would cut the headwear.
        auto headwear = std::make_shared<ui::ImageView>(tq::avatarTagFrameForAvatar(head->frame()));
        headwear->setContentMode(ui::ContentMode::ScaleAspectFit);
        card->addSubview(headwear);
        // Lies above avatar and headwear, so a tap on either within this frame reaches the button.
        auto headButton = std::make_shared<ui::Button>(ui::Rect(10, 8, kAvatar, kAvatar));
        card->addSubview(headButton);

        auto name = std::make_shared<ui::Label>(ui::Rect(kNameX, kNameY, 0, kLineHeight));
        name->setFont(ui::Font::boldSystemFont(15));
        name->setTextColor(ui::Color::rgb(51, 51, 51));
        card->addSubview(name);
        // Name, pill, title and badge all start at the same x; layoutSubviews spreads them once
        // the widths are known.
        auto titleBg = std::make_shared<ui::ImageView>(ui::Rect(kNameX, kNameY, 0, kLineHeight));
        card->addSubview(titleBg);
        auto title = std::make_shared<ui::Label>(ui::Rect(kNameX, kNameY, 0, kLineHeight));
        title->setFont(ui::Font::systemFont(11));
        title->setTextColor(ui::Color::whiteColor());
        title->setTextAlignment(ui::TextAlignment::Center);
        card->addSubview(title);
        auto special = std::make_shared<ui::ImageView>(ui::Rect(kNameX, kNameY, kLineHeight, kLineHeight));
        special->setContentMode(ui::ContentMode::ScaleAspectFit);
        card->addSubview(special);

        auto gender = std::make_shared<ui::ImageView>(ui::Rect(kNameX, 37, 12, 12));
        gender->setContentMode(ui::ContentMode::ScaleAspectFit);
        card->addSubview(gender);
        auto location = std::make_shared<ui::ImageView>(ui::Rect(kNameX + 16, 37, 12, 12));
        location->setContentMode(ui::ContentMode::ScaleAspectFit);
        card->addSubview(location);
        // The details line keeps clear of the chat button.
        const double infoX = kNameX + 32;
        // On a 320-point screen the line starts at 96 and the button at 258. layoutSubviews does
        // not touch this label, so the width given here is the one the fill fits the text into.
        auto info = std::make_shared<ui::Label>(ui::Rect(
            infoX, 34, TQDetailsLineFit::widthBeforeButton(infoX, card->bounds().width() - kChatButtonInset), 18));
        info->setFont(ui::Font::systemFont(kDetailsFontSize));
        info->setTextColor(textGrey());
        card->addSubview(info);

        auto chat = std::make_shared<ui::Button>(ui::Rect(card->bounds().width() - kChatButtonInset, 12, 36, 36));
        chat->setImage(ui::Image::named("chat_icon_message"));
        card->addSubview(chat);

        auto photo = std::make_shared<ui::ImageView>(ui::Rect(8, kPhotoTop, card->bounds().width() - 16, kPhotoHeight));
        photo->setBackgroundColor(ui::Color::rgb(225, 225, 225));
        card->addSubview(photo);
        // The text sits on the card above the photo, 16 points in from its edges: 256 by 164 over
        // a photo of 288 by 196.
        auto text = std::make_shared<UILabel_Custom>(photo->frame().insetBy(16, 16));
        text->setFont(ui::Font::boldSystemFont(18));
        text->setTextColor(ui::Color::whiteColor());
        text->setTextAlignment(ui::TextAlignment::Center);
        text->setNumberOfLines(0);
        card->addSubview(text);

        // Starts at y = 230, so the 20-point pill ends 8 points above the photo's lower edge.
        auto channelView = std::make_shared<ui::View>(ui::Rect(16, kPhotoTop + kPhotoHeight - 28, 0, 20));
        auto channelBg = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 0, 20));
        // layoutSubviews widens only the outer view and the label. The background and the button
        // start with no width and grow through this mask; without it the pill would be invisible
        // and could not be tapped.
        channelBg->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        auto channelName = std::make_shared<ui::Label>(ui::Rect(5, 0, 0, 20));
        channelName->setFont(ui::Font::systemFont(12));
        channelName->setTextColor(ui::Color::whiteColor());
        channelName->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        auto channelButton = std::make_shared<ui::Button>(ui::Rect(0, 0, 0, 20));
        channelButton->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        channelView->setAutoresizesSubviews(true);
        channelView->addSubview(channelBg);
        channelView->addSubview(channelName);
        channelView->addSubview(channelButton);
        card->addSubview(channelView);

        // The like bar begins 4 points below the photo, at 262.
        const double barY = kPhotoTop + kPhotoHeight + 4;
        auto likeCount = std::make_shared<ui::Label>(ui::Rect(card->bounds().width() - 96, barY + 8, 50, 20));
        likeCount->setFont(ui::Font::systemFont(13));
        likeCount->setTextColor(textGrey());
        likeCount->setTextAlignment(ui::TextAlignment::Right);
        card->addSubview(likeCount);
        auto like = std::make_shared<ui::Button>(ui::Rect(card->bounds().width() - 44, barY, 36, 36));
        card->addSubview(like);

        cell->setHeadPhoto(head);
        cell->setAvatarTagImageView(headwear);
        cell->setToChatButton(chat);
        cell->setHeadButton(headButton);
        cell->setUserName(name);
        cell->setActivityText(text);
        cell->setSomeActivityInfo(info);
        cell->setActivityPhoto(photo);
        cell->setActivityLike(likeCount);
        cell->setAddLike(like);
        cell->setLocationImage(location);
        cell->setGenderImage(gender);
        cell->setUserTitleBg(titleBg);
        cell->setUserTitle(title);
        cell->setSpecialImageView(special);
        cell->setToChannelView(channelView);
        // Starts at 0, so the pill has no width until a channel name has been measured.
        cell->setToChannelViewWidthConstraint(widthConstraint(channelView, 0));
        cell->setToChannelBg(channelBg);
        cell->setToChannelNameLabel(channelName);
        cell->setToChannelButton(channelButton);
        cell->setUserNameWidthConstraint(widthConstraint(name, 0));
        cell->setUserTitleWidthConstraint(widthConstraint(title, 0));

        // What loading from the nib does.
        head->layer().setCornerRadius(23);
        head->setClipsToBounds(true);
        photo->layer().setCornerRadius(4);
        // Needed with ScaleAspectFill: a photo of another shape is scaled past the frame and would
        // spill over the card.
        photo->setClipsToBounds(true);
        photo->setContentMode(ui::ContentMode::ScaleAspectFill);
        return std::vector<std::shared_ptr<ui::View>>{cell};
    });
}

std::shared_ptr<TQActivityTableViewCell> TQActivityTableViewCell::cellInit() {
    // The first cell registers the factory; later ones find it there.
    if (!ui::Nib::nibWithName(kClassName)) registerNib();
    auto loaded = ui::Nib::loadFirstView(kClassName);
    auto cell = std::dynamic_pointer_cast<TQActivityTableViewCell>(loaded.value);
    if (cell) cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}

void TQActivityTableViewCell::layoutUserNameLabel(const std::optional<std::string>& name) {
    auto label = userName();
    if (!label) return;
    label->setText(name.value_or(""));
    // Measures the natural width. The label may still have the shortened frame of its last layout,
    // so its old bounds cannot be used.
    label->sizeToFit();
    // Kept apart from the frame because layoutSubviews may give the label less than this when the
    // row is full.
    if (auto c = userNameWidthConstraint()) c->setConstant(label->bounds().width());
    setNeedsLayout();
}

void TQActivityTableViewCell::layoutUserTitleLabel(const std::optional<std::string>& title) {
    auto label = userTitle();
    if (!label) return;
    auto c = userTitleWidthConstraint();
    if (title && !title->empty()) {
        label->setText(*title);
        label->sizeToFit();
        // Two spare points keep the title from being cut by rounding: a text of 30 is stored as
        // 32, and layoutSubviews adds 12 for the pill's ends, 44 in all.
        if (c) c->setConstant(label->bounds().width() + 2);
    } else {
        label->setText("");
        // A width of 0 is how layoutSubviews recognises that there is no title; the pill and its
        // gap then disappear.
        if (c) c->setConstant(0);
    }
    setNeedsLayout();
}

void TQActivityTableViewCell::layoutToChannelView(const std::optional<std::string>& name) {
    auto view = toChannelView();
    if (!view) return;
    // The old width and text may stay, since the view is hidden and a later name overwrites both.
    if (!name || name->empty()) {
        view->setHidden(true);
        return;
    }
    // A reused row may have been hidden by a model without a channel.
    view->setHidden(false);
    const double screenWidth = ui::Screen::mainScreen()->bounds().width();
    ui::ParagraphStyle para;
    para.lineBreakMode = ui::LineBreakMode::TruncateTail;
    ui::AttributedString text(*name);
    ui::TextAttributes attrs;
    attrs.font = ui::Font::systemFont(12);
    text.setDefaults(attrs);
    text.setParagraphStyle(para);
    // One line of 20 points within the screen's width; the last visible line is cut.
    ui::TextLayout layout(text, screenWidth, 20);
    double measured = std::min(layout.size().width, screenWidth);
    // The 10 points are 5 at each end of the text. A name measured at 60 gives a pill of 70 with
    // the label from 5 to 65.
    if (auto c = toChannelViewWidthConstraint()) c->setConstant(measured + 10);
    if (auto bg = toChannelBg()) {
        auto image = ui::Image::named("dynamic_channel-name_bg");
        const ui::EdgeInsets caps{2, 7, 2, 7};
        // A reused row keeps the pill it shows: a new picture each fill would be drawn at its
        // size anew, frame after frame, while rows scroll in.
        auto shown = bg->image();
        // Compares surfaces and not image objects, because the picture shown is the resizable one
        // made from this image. The insets and the mode must match too, or an unsuitable picture
        // would be kept.
        bool same = shown && image && shown->surface() == image->surface() && shown->isResizable() &&
                    shown->capInsets() == caps && shown->resizingMode() == ui::ImageResizingMode::Stretch;
        if (!same) bg->setImage(image ? image->resizable(caps, ui::ImageResizingMode::Stretch) : nullptr);
    }
    // The label gets the full name; its frame in layoutSubviews decides how much is seen.
    if (auto label = toChannelNameLabel()) label->setText(*name);
    setNeedsLayout();
}

void TQActivityTableViewCell::fillWithViewModel(const TQActivityViewModel& m, long row) {
    // The row number goes into the button tags, so a tap handler can find the activity. After rows
    // move, tags are right again only once the rows have been filled anew.
    const int tag = static_cast<int>(row);
    // For a special model the avatar's url is used as the name of a bundled picture.
    showPicture(headPhoto(), m.isSpecial(), m.avatarImageUrl(),
                TQGenderLook::avatarPlaceholderOrNeutral(m.avatarDefaultImage()));
    if (auto chat = toChatButton()) chat->setTag(tag);
    if (auto head = headButton()) head->setTag(tag);
    if (auto photo = activityPhoto()) {
        // A picture already held by the model wins over its url. Passing no name makes showPicture
        // cancel the old load and set the picture at once.
        if (m.activityImage() || !m.activityImageUrl())
            showPicture(photo, false, std::nullopt, m.activityImage() ? m.activityImage() : ui::Image::named("dynamic_loading"));
        else
            showPicture(photo, false, m.activityImageUrl(), ui::Image::named("dynamic_loading"));
    }
    layoutUserNameLabel(m.nickname());
    layoutUserTitleLabel(m.title());
    if (auto text = activityText()) text->setText(m.activityContent().value_or(""));
    if (auto info = someActivityInfo()) {
        // From the row's own size each fill: a reused row may have shown a line made smaller.
        auto line = TQDetailsLineFit::fit(m.details(), m.commentNumStr(), ui::Font::systemFont(kDetailsFontSize),
                                          info->bounds().width());
        // The font returned may be smaller than the usual one, so it has to be set together with
        // its text.
        info->setFont(line.font);
        info->setText(line.text);
    }
    if (auto likes = activityLike()) {
        // Text that does not start with a number is read as 0. "12" is shown as it is, while "0"
        // or an empty string leaves the label blank.
        long count = std::atol(m.likeNumStr().c_str());
        likes->setText(count >= 1 ? m.likeNumStr() : std::string());
    }
    if (auto like = addLike()) {
        like->setImage(m.likeImage());
        like->setTag(tag);
    }
    if (auto v = locationImage()) v->setImage(m.locationIcon());
    if (auto v = genderImage()) v->setImage(m.genderIcon());
    // With a title, a missing icon can be replaced by the neutral background; without one the icon
    // is taken as it is, and the pill stays hidden anyway.
    if (auto v = userTitleBg())
        v->setImage(m.title() && !m.title()->empty() ? TQGenderLook::titleBackgroundOrNeutral(m.titleIcon())
                                                     : m.titleIcon());
    // A null picture is the sign for no badge: layoutSubviews tests the image and then reserves no
    // room.
    if (auto v = specialImageView()) v->setImage(m.specialImage());
    if (m.channelName() && !m.channelName()->empty()) {
        layoutToChannelView(m.channelName());
        if (auto b = toChannelButton()) b->setTag(tag);
    } else if (auto v = toChannelView()) {
        // Hides a pill left over from the row's previous activity.
        v->setHidden(true);
    }
    if (auto wear = avatarTagImageView()) {
        if (m.avatarTagImageArray() && !m.avatarTagImageArray()->empty()) {
            avatarTagStartAnimationWithImageArray(*wear, *m.avatarTagImageArray());
        } else {
            // Hands over an empty list before the picture is cleared, so the frames of the last
            // headwear do not go on playing in a reused row.
            avatarTagStartAnimationWithImageArray(*wear, {});
            wear->setImage(nullptr);
        }
    }
    setBackgroundColor(ui::Color::clear());
}

void TQActivityTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Name, title pill and badge sit side by side after the avatar, up to the chat button; a
    // name or title too long for that room is cut with "…" (the badge stays whole).
    const double nameWidth = userNameWidthConstraint() ? userNameWidthConstraint()->constant()
                                                       : (userName() ? userName()->bounds().width() : 0);
    const double titleWidth = userTitleWidthConstraint() ? userTitleWidthConstraint()->constant() : 0;
    const double tagWidth = titleWidth > 0 ? titleWidth + 2 * kPillPadding : 0;
    auto special = specialImageView();
    // The view is never hidden here; having a picture is what counts as showing a badge.
    const bool badge = special && special->image();
    // The parts that cannot shrink. With a title and a badge they are 6 + 4 + 18 = 28 points.
    const double fixed = kNameGap + (tagWidth > 0 ? kTagGap : 0) + (badge ? kLineHeight : 0);
    double room = 1e9;
    // Both values are counted from the card's left edge. On a 320-point screen the room is 258 - 6
    // - 64 = 188; without a chat button it is practically unlimited.
    if (auto chat = toChatButton()) room = chat->frame().minX() - kNameGap - kNameX;
    // Returns the widths that name and pill may really take; the frames below use these and not
    // the stored ones.
    const auto fit = tq::TQNameRowFit::fit(nameWidth, tagWidth, fixed, room);

    // With a name of 50, a stored title width of 32 and a badge, everything fits: the name covers
    // 64 to 114, the pill 120 to 164 with its text from 126, and the badge 168 to 186.
    double x = kNameX;
    if (auto name = userName()) name->setFrame(ui::Rect(x, kNameY, fit.name, kLineHeight));
    x += fit.name + kNameGap;
    if (auto title = userTitle())
        title->setFrame(ui::Rect(x + kPillPadding, kNameY, std::max(0.0, fit.tag - 2 * kPillPadding), kLineHeight));
    if (auto bg = userTitleBg()) {
        // The pill needs both a width and a picture.
        bool pill = fit.tag > 0 && bg->image();
        bg->setHidden(!pill);
        bg->setFrame(ui::Rect(x, kNameY, fit.tag, kLineHeight));
    }
    // Without a title the badge moves up to the place the pill would have had.
    if (fit.tag > 0) x += fit.tag + kTagGap;
    if (special) special->setFrame(ui::Rect(x, kNameY, kLineHeight, kLineHeight));
    if (auto view = toChannelView()) {
        double w = toChannelViewWidthConstraint() ? toChannelViewWidthConstraint()->constant() : 0;
        ui::Rect f = view->frame();
        // Only the width changes; the place on the photo stays as registerNib set it. Setting the
        // frame also resizes the background and the button through their masks.
        view->setFrame(ui::Rect(f.x(), f.y(), w, f.height()));
        // Set by hand because the mask would give the label the whole width; this keeps 5 points
        // free at both ends.
        if (auto label = toChannelNameLabel()) label->setFrame(ui::Rect(5, 0, std::max(0.0, w - 10), 20));
    }
}
