/*
 * Builds a card face in code and loads it through the nib registry. awakeFromNib registers the
 * built-in face only when no nib of that name exists, then loads the content with the card as
 * owner, and the builder hands its three outlets to that owner. The content is drawn at a fixed
 * size and afterwards set to the real face, its subviews following through their autoresizing
 * masks.
 */
#include "app/profile/TQCardView.h"

#include "app/profile/TQCardFaceSize.h"
#include "platform/ui/controller/Nib.h"

namespace {
// The face as drawn at 256 × 282; everything stretches with the face's real size.
constexpr double kWidth = 256, kHeight = 282;
constexpr double kTextPart = 76;
}  // namespace

TQCardView::TQCardView(ui::Rect frame) : ui::View(frame) {}

void TQCardView::registerNib() {
    ui::Nib::registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
        auto content = std::make_shared<ui::View>(ui::Rect(0, 0, kWidth, kHeight));
        content->setBackgroundColor(ui::Color::whiteColor());
        content->layer().setCornerRadius(6);
        content->setClipsToBounds(true);
        content->setAutoresizesSubviews(true);

        // The whole card picture (its own name banner included) above the text.
        auto photo = std::make_shared<ui::ImageView>(ui::Rect(0, 6, kWidth, kHeight - kTextPart - 6));
        photo->setContentMode(ui::ContentMode::ScaleAspectFit);
        photo->setClipsToBounds(true);
        photo->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

        auto title = std::make_shared<ui::Label>(ui::Rect(10, kHeight - kTextPart + 6, kWidth - 20, 24));
        title->setFont(ui::Font::boldSystemFont(16));
        title->setTextColor(ui::Color::black());
        title->setTextAlignment(ui::TextAlignment::Center);
        title->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);

        auto detail = std::make_shared<ui::Label>(ui::Rect(10, kHeight - kTextPart + 32, kWidth - 20, 40));
        detail->setFont(ui::Font::systemFont(12));
        detail->setTextColor(ui::Color::darkGray());
        detail->setTextAlignment(ui::TextAlignment::Center);
        detail->setNumberOfLines(2);
        detail->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);

        // The card holds these views only through weak_ptr, so their superview has to own them
        // before the builder returns.
        content->addSubview(photo);
        content->addSubview(title);
        content->addSubview(detail);
        if (auto card = std::static_pointer_cast<TQCardView>(owner)) {
            card->setCardPhotoImageView(photo);
            card->setCardSkillTitleLabel(title);
            card->setCardSkillDetailLabel(detail);
        }
        return std::vector<std::shared_ptr<ui::View>>{content};
    });
}

void TQCardView::awakeFromNib() {
    if (!ui::Nib::nibWithName(kNibName)) registerNib();
    auto self = std::static_pointer_cast<TQCardView>(weak_from_this().lock());
    // A repeated call keeps the content already loaded. lock() gives null while no shared_ptr owns
    // the card, so waking it from the constructor would do nothing.
    if (!self || cardView_) return;
    auto loaded = ui::Nib::loadFirstView(kNibName, self);
    if (!loaded) return;
    cardView_ = loaded.value;
    addSubview(cardView_);
    const ui::Size face = tq::cardFaceSize();
    // A 375-point screen gives 311 × about 342.6: the picture takes up the extra height, the
    // labels keep theirs.
    cardView_->setFrame(ui::Rect(0, 0, face.width, face.height));
}
