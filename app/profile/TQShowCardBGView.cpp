/*
 * Builds an overlay with two face-down cards side by side on a dimmed, screen-sized background.
 * Waking the view registers the factory if needed, runs it with the view as owner, and adds the
 * resulting content as a subview. The content owns the buttons, and the view only points to them
 * weakly.
 */
#include "app/profile/TQShowCardBGView.h"

#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"
#include "platform/ui/image/Image.h"

namespace {
constexpr double kCardWidth = 120;
// Evaluated from left to right in double: 120 * 282 / 256 gives 132.1875. Putting 282 / 256 in
// brackets would make it an integer division yielding 1.
constexpr double kCardHeight = kCardWidth * 282 / 256;
constexpr double kGap = 20;

std::shared_ptr<ui::Button> faceDownCard(ui::Rect frame) {
    auto card = std::make_shared<ui::Button>(frame);
    card->setBackgroundImage(ui::Image::named(TQShowCardBGView::kCardBackImage));
    card->setBackgroundColor(ui::Color::rgb(35, 203, 54));
    card->layer().setCornerRadius(6);
    card->layer().setBorderWidth(2);
    card->layer().setBorderColor(ui::Color::whiteColor());
    card->setClipsToBounds(true);
    // With all four margins flexible, a resize changes the space around the card and never its
    // size.
    card->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                              ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    return card;
}
}  // namespace

TQShowCardBGView::TQShowCardBGView(ui::Rect frame) : ui::View(frame) {}

void TQShowCardBGView::registerNib() {
    ui::Nib::registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
        const ui::Size screen = ui::Screen::mainScreen()->size();
        auto content = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width, screen.height));
        content->setBackgroundColor(ui::Color::black().withAlpha(0.7));
        content->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        const double y = (screen.height - kCardHeight) / 2;
        // The pair is centred with the gap in the middle: on a screen 360 wide the cards span 50
        // to 170 and 190 to 310.
        auto one = faceDownCard(ui::Rect(screen.width / 2 - kGap / 2 - kCardWidth, y, kCardWidth, kCardHeight));
        auto two = faceDownCard(ui::Rect(screen.width / 2 + kGap / 2, y, kCardWidth, kCardHeight));
        content->addSubview(one);
        content->addSubview(two);
        // The owner passes through a void pointer, so it must have been handed over as exactly
        // this type; this class has two bases, and a pointer to another one could hold a different
        // address.
        if (auto view = std::static_pointer_cast<TQShowCardBGView>(owner)) {
            view->setCardOneButton(one);
            view->setCardTwoButton(two);
        }
        return std::vector<std::shared_ptr<ui::View>>{content};
    });
}

void TQShowCardBGView::awakeFromNib() {
    if (!ui::Nib::nibWithName(kNibName)) registerNib();
    // Locking the weak pointer gives null, not an exception, when no shared_ptr owns the view; it
    // then stays empty.
    auto self = std::static_pointer_cast<TQShowCardBGView>(weak_from_this().lock());
    if (!self || cardBGView_) return;
    auto loaded = ui::Nib::loadFirstView(kNibName, self);
    if (!loaded) return;
    cardBGView_ = loaded.value;
    // A view made without a size takes the content's, so that pinning it later resizes both alike.
    if (bounds().size.width <= 0 || bounds().size.height <= 0) {
        const ui::Rect f = frame();
        setFrame(ui::Rect(f.origin.x, f.origin.y, cardBGView_->frame().size.width, cardBGView_->frame().size.height));
    }
    addSubview(cardBGView_);
}
