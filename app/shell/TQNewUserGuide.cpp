/*
 * Lays a full-screen button over the topmost normal window, with a second button as the hole and
 * an arrow that a repeating timer moves. Building starts in guideActionViewInitWithButtonFrame,
 * which ends by placing the arrow and starting the timer. Touching the hole clears shown_, takes
 * the overlay down and then calls the delegate, in that order. The object must be owned by a
 * shared_ptr before the guide is built, because the callbacks reach it through weak pointers.
 */
#include "app/shell/TQNewUserGuide.h"

#include <cmath>

#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/view/Window.h"

TQNewUserGuide::TQNewUserGuide(ui::ImagePtr guideBackgroundImage, ui::ImagePtr guideButtonImage)
    : guideBackgroundImage_(std::move(guideBackgroundImage)), guideButtonImage_(std::move(guideButtonImage)) {}

TQNewUserGuide::~TQNewUserGuide() { removeGuideView(); }

void TQNewUserGuide::guideActionViewInitWithButtonFrame(const std::shared_ptr<ui::View>& buttonView,
                                                        bool needSetCornerRadius,
                                                        const std::shared_ptr<ui::View>& keyboardView) {
    if (!buttonView) return;
    std::shared_ptr<ui::Window> host;
    auto windows = ui::Application::shared()->windows();
    // Walks backwards, so the last window of normal level wins and windows of other levels, such
    // as alerts, are passed over.
    for (auto it = windows.rbegin(); it != windows.rend() && !host; ++it)
        if ((*it)->windowLevel() == ui::WindowLevelNormal) host = *it;
    if (!host) return;
    // Comes after both early returns, so a call that cannot show a new guide leaves the present
    // one alone.
    removeGuideView();

    const ui::Size screen = ui::Screen::mainScreen()->size();
    guideDialogView_ = std::make_shared<ui::Button>(ui::Rect(0, 0, screen.width, screen.height));
    guideDialogView_->setBackgroundImage(guideBackgroundImage_);

    if (keyboardView) {
        const ui::Size k = keyboardView->frame().size;
        testView_ = std::make_shared<ui::Button>(ui::Rect(0, 0, k.width, k.height));
        testView_->setBackgroundImage(ui::Image::named("guide_bg"));
        keyboardView->addSubview(testView_);
    }
    host->addSubview(guideDialogView_);

    // The frame is used without conversion, so it must already be in the overlay's coordinates.
    const ui::Rect hole = buttonView->frame();
    holeButton_ = std::make_shared<ui::Button>(hole);
    std::weak_ptr<TQNewUserGuide> weak = weak_from_this();
    holeButton_->addAction(
        "doUserGuideAction",
        [weak](const std::shared_ptr<ui::Control>&) {
            if (auto self = weak.lock()) self->doUserGuideAction();
        },
        ui::ControlEvent::TouchDown);
    guideDialogView_->addSubview(holeButton_);

    holeImageView_ = std::make_shared<ui::ImageView>(hole);
    holeImageView_->setImage(guideButtonImage_);
    // The picture lies over holeButton_ with the same frame; with touches enabled it could catch
    // those meant for the button.
    holeImageView_->setUserInteractionEnabled(false);
    if (needSetCornerRadius) {
        // Half the width makes a circle of a square hole: 60 by 60 gets a radius of 30.
        holeImageView_->layer().setCornerRadius(hole.size.width * 0.5);
        holeImageView_->setClipsToBounds(true);
    }
    guideDialogView_->addSubview(holeImageView_);
    shown_ = true;

    guideArrowAnimationWithFrame(hole);
}

void TQNewUserGuide::guideArrowAnimationWithFrame(ui::Rect frame) {
    if (!guideDialogView_) return;
    const double x = frame.origin.x, y = frame.origin.y, w = frame.size.width, h = frame.size.height;
    // For a hole at x 20 and 60 wide this gives 20 + 30 - 17 = 33.
    const long ax = long(std::trunc(x + w * 0.5 - 17));
    const long iy = long(std::trunc(y));
    const long overlayHeight = long(std::trunc(guideDialogView_->frame().size.height));
    // The arrow goes where there is room: below a hole in the upper half, above one in the lower
    // half. With an overlay 568 high the limit is 284. A hole at y 227 and 60 high puts the
    // arrow's top at 227 + 15 + 60 = 302; a hole at y 300 puts it at 222, so its lower edge is at
    // 277.
    const bool upperHalf = iy < overlayHeight / 2;

    arrowView_ = std::make_shared<ui::ImageView>();
    if (upperHalf) {
        arrowView_->setImage(ui::Image::named("gesture"));
        arrowView_->setFrame(ui::Rect(double(ax), std::trunc(h + double(iy + 15)), kArrowWidth, kArrowHeight));
    } else {
        arrowView_->setImage(ui::Image::named("gesture_down"));
        arrowView_->setFrame(ui::Rect(double(ax), double(iy - 78), kArrowWidth, kArrowHeight));
    }
    guideDialogView_->addSubview(arrowView_);

    // A repeated call would otherwise leave two timers moving the arrow.
    if (guideTimer_) guideTimer_->invalidate();
    std::weak_ptr<TQNewUserGuide> weak = weak_from_this();
    guideTimer_ = fnd::Timer::scheduled(kNodInterval, true, [weak, upperHalf](fnd::Timer& timer) {
        auto self = weak.lock();
        if (!self) {
            // The timer repeats, so it has to stop itself once the guide is gone.
            timer.invalidate();
            return;
        }
        if (upperHalf) self->guideUpArrowAnimation();
        else self->guideDownArrowAnimation();
    });
}

// An arrow above the hole moves down towards it, hence the positive distance; one below it moves
// up.
void TQNewUserGuide::guideDownArrowAnimation() { nod(kNodDistance); }
void TQNewUserGuide::guideUpArrowAnimation() { nod(-kNodDistance); }

// Ten points towards the hole and back, half a second each way.
void TQNewUserGuide::nod(double dy) {
    auto arrow = arrowView_;
    if (!arrow) return;
    // The resting frame is read before the move, so the completion can return the arrow to it. Two
    // halves of 0.5 seconds fill the one-second timer interval.
    const ui::Rect rest = arrow->frame();
    const ui::Rect moved(std::trunc(rest.origin.x), std::trunc(rest.origin.y + dy), kArrowWidth, kArrowHeight);
    std::weak_ptr<ui::ImageView> weakArrow = arrow;
    ui::View::animate(kNodDuration, [&] { arrow->setFrame(moved); },
                      [weakArrow, rest](bool) {
                          auto a = weakArrow.lock();
                          if (!a) return;
                          ui::View::animate(kNodDuration, [&] { a->setFrame(rest); });
                      });
}

// Each member is tested first, so repeated calls do no harm. The destructor calls it too, so it
// must not use shared_from_this.
void TQNewUserGuide::removeGuideView() {
    if (guideTimer_) guideTimer_->invalidate();
    guideTimer_.reset();
    if (testView_) testView_->removeFromSuperview();
    if (guideDialogView_) guideDialogView_->removeFromSuperview();
}

void TQNewUserGuide::doUserGuideAction() {
    // Lets one guide report a single touch, however often the action fires.
    if (!shown_) return;
    shown_ = false;
    // The delegate may drop its pointer to the guide during the call below.
    auto keep = shared_from_this();
    removeGuideView();
    if (auto d = delegate()) d->afterClickButton();
}
