/*
 * Stacks two faces in a rounded parent view and flips between them on a tap. make stores which
 * face shows first before it attaches the faces, because setSecondaryView reads that flag to order
 * and hide them. A tap on a face reaches flipTouched, which runs the transition; its completion
 * hides the old face, tells the delegate and only then toggles displayingPrimary_.
 */
#include "app/shell/QLVCoinView.h"

#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/touch/TapGestureRecognizer.h"

std::shared_ptr<QLVCoinView> QLVCoinView::make(std::shared_ptr<ui::View> primary, std::shared_ptr<ui::View> secondary,
                                               ui::Rect frame, bool displayingPrimary) {
    auto coin = std::make_shared<QLVCoinView>(frame);
    coin->displayingPrimary_ = displayingPrimary;
    // The faces are attached here and not in the constructor: attachFace calls shared_from_this,
    // which needs a shared owner to exist already.
    coin->setPrimaryView(std::move(primary));
    coin->setSecondaryView(std::move(secondary));
    coin->spinTime_ = kDefaultSpinTime;
    return coin;
}

void QLVCoinView::attachFace(const std::shared_ptr<ui::View>& face) {
    const ui::Size size = bounds().size;
    face->setFrame(ui::Rect(0, 0, size.width, size.height));
    roundView(face);
    face->setUserInteractionEnabled(true);
    addSubview(face);
    // The closure ends up inside the face, which the coin owns; a strong pointer would close a
    // cycle and keep the coin alive.
    std::weak_ptr<QLVCoinView> weak = std::static_pointer_cast<QLVCoinView>(shared_from_this());
    face->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->flipTouched();
    }));
    roundView(shared_from_this());
}

void QLVCoinView::setPrimaryView(std::shared_ptr<ui::View> view) {
    // Setting the same view again leaves it in its parent; only a different one is taken out.
    if (primaryView_ && primaryView_ != view) primaryView_->removeFromSuperview();
    primaryView_ = std::move(view);
    if (primaryView_) attachFace(primaryView_);
}

void QLVCoinView::setSecondaryView(std::shared_ptr<ui::View> view) {
    if (secondaryView_ && secondaryView_ != view) secondaryView_->removeFromSuperview();
    secondaryView_ = std::move(view);
    if (!secondaryView_) return;
    attachFace(secondaryView_);
    if (displayingPrimary_) sendSubviewToBack(secondaryView_);
    else bringSubviewToFront(secondaryView_);
    // A face with see-through parts must not show the other one behind it.
    if (primaryView_) primaryView_->setHidden(!displayingPrimary_);
    secondaryView_->setHidden(displayingPrimary_);
}

void QLVCoinView::roundView(const std::shared_ptr<ui::View>& view) {
    // Half the height gives a circle only for a square: a 60 by 60 coin gets a radius of 30.
    view->layer().setCornerRadius(bounds().size.height * 0.5);
    view->setClipsToBounds(true);
}

void QLVCoinView::flipTouched() {
    auto from = displayingPrimary_ ? primaryView_ : secondaryView_;
    auto to = displayingPrimary_ ? secondaryView_ : primaryView_;
    // A flip needs both faces, and a tap during a running flip is dropped.
    if (!from || !to || flipping_) return;
    // The face shown may have been taken out by an earlier flip; put it back on top first.
    if (from->superview().get() != this) addSubview(from);
    // The target face was hidden by the setter or by the previous flip, so it must be made visible
    // before the transition.
    to->setHidden(false);
    flipping_ = true;
    std::weak_ptr<QLVCoinView> weak = std::static_pointer_cast<QLVCoinView>(shared_from_this());
    ui::View::transition(from, to, spinTime_, ui::AnimationOptionTransitionFlipFromLeft, [weak](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared even for an unfinished flip, so the next tap works; displayingPrimary_ then
        // still names the old face.
        self->flipping_ = false;
        if (!finished) return;
        // The flag has not been toggled yet, so it still picks the face just turned away: with
        // true, the primary view is hidden and the flag then becomes false.
        if (auto hidden = self->displayingPrimary_ ? self->primaryView_ : self->secondaryView_) hidden->setHidden(true);
        if (auto d = self->delegate()) d->doFlipTouchedAction();
        self->displayingPrimary_ = !self->displayingPrimary_;
    });
}
