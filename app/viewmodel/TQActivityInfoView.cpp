#include "app/viewmodel/TQActivityInfoView.h"

#include "app/service/TextCleaning.h"
#include "app/viewmodel/TQInfoLabelWidth.h"
#include "platform/ui/controller/Nib.h"

namespace {
constexpr double kRowHeight = 20;
constexpr double kIconPart = 15;  // icon and the gap after it
}  // namespace

TQActivityInfoView::TQActivityInfoView(ui::Rect frame) : ui::View(frame) {}

void TQActivityInfoView::registerNib() {
    ui::Nib::registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
        auto content = std::make_shared<ui::View>(ui::Rect(0, 0, 100, kRowHeight));
        content->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        content->setBackgroundColor(ui::Color::clear());
        auto icon = std::make_shared<ui::ImageView>(ui::Rect(0, 4, 10, 12));
        icon->setContentMode(ui::ContentMode::ScaleAspectFit);
        // The label's width is its text's, set with each text; it never stretches with the row.
        auto label = std::make_shared<ui::Label>(ui::Rect(kIconPart, 0, 100 - kIconPart, kRowHeight));
        label->setFont(ui::Font::systemFont(12));
        label->setTextColor(ui::Color::whiteColor());
        content->addSubview(icon);
        content->addSubview(label);
        // The owner of this nib is always the info view that loads it.
        if (auto view = std::static_pointer_cast<TQActivityInfoView>(owner)) {
            view->setLocIconImageView(icon);
            view->setInfoLabel(label);
        }
        return std::vector<std::shared_ptr<ui::View>>{content};
    });
}

void TQActivityInfoView::awakeFromNib() {
    if (!ui::Nib::nibWithName(kNibName)) registerNib();
    auto self = std::static_pointer_cast<TQActivityInfoView>(weak_from_this().lock());
    if (!self) return;
    auto loaded = ui::Nib::loadFirstView(kNibName, self);
    if (!loaded) return;
    infoView_ = loaded.value;
    // The row spans the pill from the start, so it follows later width changes from the
    // pill's width rather than from the nib's.
    ui::Rect row = infoView_->frame();
    row.size.width = bounds().size.width;
    infoView_->setFrame(row);
    addSubview(infoView_);
}

double TQActivityInfoView::getWidthForInfoViewByLayoutInfoLabelWithStr(const std::optional<std::string>& text) {
    // Without a place the pill shows nothing: no pin beside an empty line.
    const bool place = !tq::isBlankText(text);
    if (infoView_) infoView_->setHidden(!place);
    if (!place) return kIconPart;
    auto label = infoLabel();
    if (!label) return kIconPart;
    label->setText(*text);
    double width = tq::infoLabelWidth(*label);
    ui::Rect frame = label->frame();
    frame.size.width = width;
    label->setFrame(frame);
    return width + kIconPart;
}
