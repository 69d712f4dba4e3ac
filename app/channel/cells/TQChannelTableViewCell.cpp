/*
 * Builds and fills the row that presents a channel. A factory registered under the class name
 * creates the views and hands the cell weak pointers to them, cellInit loads a cell through it,
 * and fillWithViewModel writes a channel's data into those views. The picture comes either from a
 * built-in theme or from a URL, and the two cases need different handling because rows are reused
 * while loads are still running.
 */
#include "app/channel/cells/TQChannelTableViewCell.h"

#include "app/service/TQShareFunction.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"

namespace {

// The text is white and lies on arbitrary pictures; the dark shadow keeps it readable on bright
// ones.
std::shared_ptr<ui::Label> shadowedLabel(ui::Rect frame, ui::Font font) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(ui::Color::whiteColor());
    label->setShadowColor(ui::Color::black().withAlpha(0.5));
    label->setShadowOffset(ui::Size{0, 1});
    return label;
}

}  // namespace

void TQChannelTableViewCell::registerNib() {
    ui::Nib::registerNib(kClassName, [](const std::shared_ptr<void>&) {
        const double w = ui::Screen::mainScreen()->bounds().width();
        auto cell = std::make_shared<TQChannelTableViewCell>();
        cell->setFrame(ui::Rect(0, 0, w, kRowHeight));
        cell->setBackgroundColor(ui::Color::whiteColor());
        auto content = cell->contentView();
        // The row is 104 high, so the picture is 94 high with a gap of 5 above and below.
        auto bg = std::make_shared<ui::ImageView>(ui::Rect(10, 5, w - 20, kRowHeight - 10));
        bg->setContentMode(ui::ContentMode::ScaleAspectFill);
        content->addSubview(bg);
        // Same frame and corner radius as the picture, or the dark layer would show past its
        // edges. It is added after the picture and before the labels, so it dims the one and not
        // the others.
        auto shade = std::make_shared<ui::View>(ui::Rect(10, 5, w - 20, kRowHeight - 10));
        shade->setBackgroundColor(ui::Color::black().withAlpha(0.2));
        shade->layer().setCornerRadius(3);
        content->addSubview(shade);
        auto name = shadowedLabel(ui::Rect(25, 18, w - 90, 26), ui::Font::boldSystemFont(19));
        auto creator = shadowedLabel(ui::Rect(25, 50, w - 50, 16), ui::Font::systemFont(12));
        auto sum = shadowedLabel(ui::Rect(25, 70, w - 50, 16), ui::Font::systemFont(12));
        auto special = std::make_shared<ui::ImageView>(ui::Rect(w - 70, 18, 40, 16));
        special->setImage(ui::Image::named("create_label_shapeshifting"));
        for (const std::shared_ptr<ui::View>& v : std::vector<std::shared_ptr<ui::View>>{name, creator, sum, special})
            content->addSubview(v);
        // These pointers are weak, and the content view owns the views. The accessors can
        // therefore return null, which is why the other methods test each result.
        cell->channelBgImage_ = bg;
        cell->channelNameLabel_ = name;
        cell->channelCratorLabel_ = creator;
        cell->channelContentSumLabel_ = sum;
        cell->channelSpecialImage_ = special;
        return std::vector<std::shared_ptr<ui::View>>{cell};
    });
}

std::shared_ptr<TQChannelTableViewCell> TQChannelTableViewCell::cellInit() {
    if (!ui::Nib::nibWithName(kClassName)) registerNib();
    auto cell = std::dynamic_pointer_cast<TQChannelTableViewCell>(ui::Nib::loadFirstView(kClassName).value);
    if (cell) cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}

void TQChannelTableViewCell::awakeFromNib() {
    // Aspect-fill can draw beyond the frame, so the rounded corners need clipping to take effect.
    if (auto bg = channelBgImage()) {
        bg->layer().setCornerRadius(3);
        bg->setClipsToBounds(true);
    }
    // Hidden until fillWithViewModel knows whether the channel is special.
    if (auto special = channelSpecialImage()) special->setHidden(true);
}

void TQChannelTableViewCell::fillWithViewModel(const TQChannelViewModel& model) {
    if (auto l = channelNameLabel()) l->setText(model.channelName().value_or(""));
    if (auto l = channelCratorLabel()) l->setText(model.channelCreatorName());
    if (auto l = channelContentSumLabel()) l->setText(model.numberOfActivity());
    if (auto s = channelSpecialImage()) s->setHidden(!model.isSpecial());
    auto bg = channelBgImage();
    if (!bg) return;
    // A theme number other than 0 selects a built-in picture and ends here; 0 means the picture is
    // loaded from the channel's URL.
    if (model.channelThemeNo() != 0) {
        // A reused row must not get a late custom picture of the row it showed before.
        kinds::RemoteImageView::cancelCurrentImageLoad(bg);
        bg->setImage(TQShareFunction::defaultFunc()->getChannelDefaultThemeImage(model.channelThemeNo()));
        return;
    }
    // The load can outlive the cell, so the callback holds the view weakly. It sets the picture
    // only when one arrived, which leaves the current one in place after a failure.
    std::weak_ptr<ui::ImageView> weak = bg;
    kinds::RemoteImageView::setImageWithURL(bg, model.channelBgUrl().value_or(""), ui::Image::named(kLoadingImage),
                                            [weak](ui::ImagePtr image, fnd::MaybeError) {
                                                if (auto v = weak.lock(); v && image) v->setImage(image);
                                            });
}
