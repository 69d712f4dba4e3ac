/*
 * Builds the drawn card's screen in code, registered as a nib factory, and lays it out by hand.
 * Creating the view through initWithCoder loads the content, and the factory then hands the card,
 * its height constraint and the three buttons back to the owner. The owner keeps these weakly,
 * while the content view holds them strongly. From then on the constraint's constant decides the
 * face's height, and layoutSubviews derives the button row from it.
 */
#include "app/profile/TQSelectCardView.h"

#include "app/profile/TQCardFaceSize.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/Nib.h"

namespace {

std::shared_ptr<ui::Button> actionButton(const std::string& title, ui::Color colour) {
    auto b = std::make_shared<ui::Button>();
    b->setTitle(title);
    b->setTitleFont(ui::Font::boldSystemFont(17));
    b->setTitleColor(ui::Color::whiteColor());
    b->setBackgroundColor(colour);
    b->layer().setCornerRadius(4);
    return b;
}

}  // namespace

std::shared_ptr<TQSelectCardView> TQSelectCardView::initWithCoder(ui::Rect frame) {
    auto view = std::make_shared<TQSelectCardView>(frame);
    // Loading waits until make_shared has returned, because shared_from_this has no owner to share
    // inside the constructor.
    view->loadContent();
    return view;
}

TQSelectCardView::TQSelectCardView(ui::Rect frame) : ui::View(frame) {}

void TQSelectCardView::registerNib() {
    ui::Nib::registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
        const ui::Size screen = ui::Screen::mainScreen()->size();
        const ui::Size face = tq::cardFaceSize();
        auto content = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width, screen.height));
        content->setBackgroundColor(ui::Color::black().withAlpha(0.7));
        content->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

        // The 32 is only a starting position, since layoutSubviews centres the card.
        auto card = std::make_shared<TQCardView>(ui::Rect(32, kFaceTop, face.width, face.height));
        card->setBackgroundColor(ui::Color::clear());
        card->awakeFromNib();
        auto height = std::make_shared<ui::LayoutConstraint>(card, ui::LayoutConstraint::Attribute::Height, face.height);
        // The card must take the constraint, as the owner's pointer to it is weak and would expire
        // when this function ends.
        card->addConstraint(height);

        auto choose = actionButton("就选它", ui::Color::rgb(35, 203, 54));
        auto cancel = actionButton("取消", ui::Color::gray());
        auto start = actionButton("开始", ui::Color::rgb(35, 203, 54));
        start->setHidden(true);
        for (auto& v : std::vector<std::shared_ptr<ui::View>>{card, choose, cancel, start}) content->addSubview(v);

        // The cast from void is unchecked, so the owner has to be a TQSelectCardView. With a null
        // owner the content is still built, just not wired to anything.
        if (auto view = std::static_pointer_cast<TQSelectCardView>(owner)) {
            view->setSelectCardView(card);
            view->setSelectCardViewHeightConstraint(height);
            view->setChooseButton(choose);
            view->setCancelButton(cancel);
            view->setStartButton(start);
        }
        return std::vector<std::shared_ptr<ui::View>>{content};
    });
}

void TQSelectCardView::loadContent() {
    // A second load would stack another copy of the content over the first.
    if (view_) return;
    if (!ui::Nib::nibWithName(kNibName)) registerNib();
    auto self = std::static_pointer_cast<TQSelectCardView>(shared_from_this());
    auto loaded = ui::Nib::loadFirstView(kNibName, self);
    if (!loaded) return;
    view_ = loaded.value;
    // A view made without a size takes the content's, so that pinning it later resizes both alike.
    if (bounds().size.width <= 0 || bounds().size.height <= 0) {
        const ui::Rect f = frame();
        setFrame(ui::Rect(f.origin.x, f.origin.y, view_->frame().size.width, view_->frame().size.height));
    }
    addSubview(view_);
    setNeedsLayout();
}

void TQSelectCardView::layoutCardView() {
    auto height = selectCardViewHeightConstraint();
    // Only the constant changes here; the forced layout pass below makes layoutSubviews read it at
    // once.
    if (height) height->setConstant(tq::cardFaceSize().height);
    setNeedsLayout();
    layoutIfNeeded();
}

// The face follows its height constraint; the buttons sit under it, centred.
void TQSelectCardView::layoutSubviews() {
    auto card = selectCardView();
    // A view built with the plain constructor has no content yet, so there is nothing to place.
    if (!view_ || !card) return;
    const ui::Size face = tq::cardFaceSize();
    const double width = view_->bounds().size.width;
    auto height = selectCardViewHeightConstraint();
    const double h = height ? height->constant() : face.height;
    const double x = (width - face.width) / 2;
    card->setFrame(ui::Rect(x, kFaceTop, face.width, h));
    const double top = kFaceTop + h + 24;
    // Choose and cancel share the face's width with a gap of 16. For a face 300 wide and 400 high
    // in a view 360 wide, x is 30, top is 494 and half is 142, so cancel runs from 188 to 330, the
    // face's right edge.
    const double half = (face.width - 16) / 2;
    if (auto b = chooseButton()) b->setFrame(ui::Rect(x, top, half, kButtonHeight));
    if (auto b = cancelButton()) b->setFrame(ui::Rect(x + half + 16, top, half, kButtonHeight));
    // Start covers the same row as the other two buttons, so showing it means hiding them.
    if (auto b = startButton()) b->setFrame(ui::Rect(x, top, face.width, kButtonHeight));
}
