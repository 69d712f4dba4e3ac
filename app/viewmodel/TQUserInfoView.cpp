/*
 * Lays out one row with a name, gender icon, title tag, voice icon and shapeshift icon.
 * awakeFromNib loads the content, whose builder hands the labels, icons and width constraints to
 * the view. The two label methods then measure their text and store full widths in the
 * constraints, and getWidthForInfoViewFromNameWidth sets the optional icons and returns the width
 * the row wants. Each of them ends in layoutRow, which reads those stored values and places the
 * frames, cutting name and title when the view is too narrow.
 */
#include "app/viewmodel/TQUserInfoView.h"

#include <algorithm>

#include "app/viewmodel/TQGenderLook.h"
#include "app/viewmodel/TQInfoLabelWidth.h"
#include "app/viewmodel/TQNameRowFit.h"
#include "platform/ui/controller/Nib.h"

namespace {

// The row's fixed sizes; the width rule of the pill counts on them.
constexpr double kRowHeight = 20;
constexpr double kGap = 5;
constexpr double kIconSide = 13;           // gender and voice icons
constexpr double kSpecialIconWidth = 24;
constexpr double kSpecialIconHeight = 14;
constexpr double kTitleHeight = 14;
// 5 + 13 + 5: the shapeshift icon is placed from the same edge as the voice icon, so its offset
// has to span that icon.
constexpr double kLeadingAfterVoice = 23;  // gap, voice icon, gap
constexpr double kLeadingWithoutVoice = 5;

ui::ImagePtr stretchableTitleBackground(const ui::ImagePtr& image) {
    return image ? image->resizable(ui::EdgeInsets{0, 2, 0, 2}, ui::ImageResizingMode::Stretch) : nullptr;
}

}  // namespace

TQUserInfoView::TQUserInfoView(ui::Rect frame) : ui::View(frame) {}

void TQUserInfoView::registerNib() {
    // The builder creates new views on each run, so info views share no labels or icons.
    ui::Nib::registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
        auto content = std::make_shared<ui::View>(ui::Rect(0, 0, 200, kRowHeight));
        content->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        content->setBackgroundColor(ui::Color::clear());

        auto name = std::make_shared<ui::Label>(ui::Rect(0, 0, 0, kRowHeight));
        name->setFont(ui::Font::systemFont(14));
        name->setTextColor(ui::Color::whiteColor());
        auto gender = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kIconSide, kIconSide));
        auto titleBg = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 0, kTitleHeight));
        auto title = std::make_shared<ui::Label>(ui::Rect(0, 0, 0, kTitleHeight));
        title->setFont(ui::Font::systemFont(10));
        title->setTextColor(ui::Color::whiteColor());
        title->setTextAlignment(ui::TextAlignment::Center);
        auto voice = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kIconSide, kIconSide));
        auto special = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kSpecialIconWidth, kSpecialIconHeight));
        special->setImage(ui::Image::named("label_shapeshifting-"));
        // The background goes in before the title label so that the text lies over it.
        for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 name, gender, titleBg, title, voice, special})
            content->addSubview(v);

        // These constraints also act as the row's memory: the label methods write their constants
        // and layoutRow reads them back.
        auto nameWidth = std::make_shared<ui::LayoutConstraint>(name, ui::LayoutConstraint::Attribute::Width, 0);
        auto titleWidth = std::make_shared<ui::LayoutConstraint>(title, ui::LayoutConstraint::Attribute::Width, 0);
        auto leading =
            std::make_shared<ui::LayoutConstraint>(special, ui::LayoutConstraint::Attribute::Leading, kLeadingWithoutVoice);
        content->addConstraint(nameWidth);
        content->addConstraint(titleWidth);
        content->addConstraint(leading);

        // The owner of this nib is always the info view that loads it.
        if (auto view = std::static_pointer_cast<TQUserInfoView>(owner)) {
            view->setUserNameLabel(name);
            view->setUserNameLabelWidth(nameWidth);
            view->setUserGenderImageView(gender);
            view->setUserTitleBg(titleBg);
            view->setUserTitleLabel(title);
            view->setUserTitleLabelWidth(titleWidth);
            view->setUserVoiceIcon(voice);
            view->setUserSpecialIcon(special);
            view->setUserSpecialIconLeadingConstraint(leading);
        }
        return std::vector<std::shared_ptr<ui::View>>{content};
    });
}

void TQUserInfoView::awakeFromNib() {
    // The nib is registered under one name, so later info views find it and skip this step.
    if (!ui::Nib::nibWithName(kNibName)) registerNib();
    // The lock gives nothing unless a shared_ptr already owns this view, so the view has to be
    // created through one before this call; otherwise the row stays empty.
    auto self = std::static_pointer_cast<TQUserInfoView>(weak_from_this().lock());
    if (!self) return;
    auto loaded = ui::Nib::loadFirstView(kNibName, self);
    if (!loaded) return;
    infoView_ = loaded.value;
    addSubview(infoView_);
    // Kept now because hiding the icon later clears its image, and this copy is what brings it
    // back.
    if (auto special = userSpecialIcon()) specialIconImage_ = special->image();
    layoutRow();
}

// Returns the full measured width even when the row shows less. The constraint keeps that full
// width too, so a cut name grows back when the view gets wider.
double TQUserInfoView::layoutUserNameLabel(const std::string& name) {
    auto label = userNameLabel();
    if (!label) return 0;
    label->setText(name);
    double width = tq::infoLabelWidth(*label);
    if (auto c = userNameLabelWidth()) c->setConstant(width);
    layoutRow();
    return width;
}

// Without a title the old text and background stay in their views, but the stored width of 0 gives
// both an empty frame and closes the gap before them.
double TQUserInfoView::layoutTitleLabel(const std::optional<std::string>& title, const ui::ImagePtr& bgImage) {
    auto label = userTitleLabel();
    if (!label) return 0;
    double width = 0;
    if (title) {
        label->setText(*title);
        // The padding is counted on both sides here because layoutRow takes it off again when it
        // places the text inside the tag.
        width = tq::infoLabelWidth(*label) + 2 * kTitlePadding;
        if (auto bg = userTitleBg())
            bg->setImage(stretchableTitleBackground(TQGenderLook::titleBackgroundOrNeutral(bgImage)));
    }
    if (auto c = userTitleLabelWidth()) c->setConstant(width);
    layoutRow();
    return width;
}

// Despite its name this also changes the row: it sets or clears the voice and shapeshift icons and
// their spacing. The two given widths enter only the returned sum; the frames use the widths
// stored by the label methods.
double TQUserInfoView::getWidthForInfoViewFromNameWidth(double nameWidth, double titleWidth, bool special,
                                                        int64_t voice) {
    // 5 before the gender icon, and 5 more before the tag when there is one.
    double gap = titleWidth != 0 ? 10 : 5;
    double voiceWidth = 0;
    auto voiceIcon = userVoiceIcon();
    auto leading = userSpecialIconLeadingConstraint();
    if (voice != 2) {
        // Only 0 means male here; any other value except 2 gets the female icon.
        if (voiceIcon) voiceIcon->setImage(ui::Image::named(voice == 0 ? "label_voice_male" : "label_voice_female"));
        gap += 5;
        if (leading) leading->setConstant(kLeadingAfterVoice);
        voiceWidth = kIconSide;
    } else {
        if (voiceIcon) voiceIcon->setImage(nullptr);
        if (leading) leading->setConstant(kLeadingWithoutVoice);
    }
    double specialWidth = 0;
    auto specialIcon = userSpecialIcon();
    if (special) {
        gap += 5;
        if (specialIcon) {
            if (!specialIcon->image()) specialIcon->setImage(specialIconImage_);
            specialIcon->setHidden(false);
        }
        specialWidth = kSpecialIconWidth;
    } else if (specialIcon) {
        // Out of the row, but kept: a view filled again for a shapeshifted user shows it.
        specialIcon->setImage(nullptr);
        specialIcon->setHidden(true);
    }
    layoutRow();
    // The 13 is the gender icon. Name 50 and title 30 with both icons give 50 + 30 + 20 + 13 + 24
    // + 13 = 150, which is where layoutRow ends the shapeshift icon.
    return nameWidth + titleWidth + gap + 13 + specialWidth + voiceWidth;
}

void TQUserInfoView::layoutSubviews() { layoutRow(); }

// Has to agree with the positions in layoutRow, or the fit would leave too much or too little
// room. With a title and both icons it gives 18 + 5 + 47 = 70.
double TQUserInfoView::fixedRowWidth(double titleWidth) const {
    double fixed = kGap + kIconSide;  // the gender icon
    if (titleWidth > 0) fixed += kGap;
    const bool voice = userVoiceIcon() && userVoiceIcon()->image();
    double tail = voice ? kGap + kIconSide : 0;
    if (auto special = userSpecialIcon(); special && !special->isHidden()) {
        const double leading = userSpecialIconLeadingConstraint() ? userSpecialIconLeadingConstraint()->constant() : kGap;
        // The larger of the two, not their sum: both icons are placed from the same edge, and a
        // leading of 23 already covers the voice icon.
        tail = std::max(tail, leading + kSpecialIconWidth);
    }
    return fixed + tail;
}

// Does nothing until the content is loaded. It can run any number of times, since it starts from
// the stored full widths and never writes the cut ones back.
void TQUserInfoView::layoutRow() {
    auto name = userNameLabel();
    if (!name) return;
    double nameWidth = userNameLabelWidth() ? userNameLabelWidth()->constant() : 0;
    double titleWidth = userTitleLabelWidth() ? userTitleLabelWidth()->constant() : 0;
    // Anyone picks his nickname and a record brings its title: a name or a title too long for
    // the row's room gives way, cut with "…", so the icons stay whole inside the row and
    // nothing runs over whatever lies beside it.
    if (bounds().width() > 0) {
        const auto fit = tq::TQNameRowFit::fit(nameWidth, titleWidth, fixedRowWidth(titleWidth), bounds().width());
        nameWidth = fit.name;
        titleWidth = fit.tag;
    }
    name->setFrame(ui::Rect(0, 0, nameWidth, kRowHeight));
    double x = nameWidth + kGap;
    if (auto gender = userGenderImageView()) gender->setFrame(ui::Rect(x, (kRowHeight - kIconSide) / 2, kIconSide, kIconSide));
    double end = x + kIconSide;

    double titleX = titleWidth > 0 ? end + kGap : end;
    ui::Rect tagFrame(titleX, (kRowHeight - kTitleHeight) / 2, titleWidth, kTitleHeight);
    // The text keeps inside its tag, away from the ends, however much of it the row shows.
    if (auto title = userTitleLabel())
        title->setFrame(ui::Rect(tagFrame.x() + kTitlePadding, tagFrame.y(),
                                 std::max(0.0, tagFrame.width() - 2 * kTitlePadding), kTitleHeight));
    if (auto bg = userTitleBg()) bg->setFrame(tagFrame);
    // Without a visible tag the edge stays at the gender icon, so the icons after it move up and
    // leave no empty slot.
    if (titleWidth > 0) end = titleX + titleWidth;

    if (auto voice = userVoiceIcon()) voice->setFrame(ui::Rect(end + kGap, (kRowHeight - kIconSide) / 2, kIconSide, kIconSide));
    double leading = userSpecialIconLeadingConstraint() ? userSpecialIconLeadingConstraint()->constant() : kGap;
    if (auto special = userSpecialIcon())
        special->setFrame(
            ui::Rect(end + leading, (kRowHeight - kSpecialIconHeight) / 2, kSpecialIconWidth, kSpecialIconHeight));
}
