/*
 * Shows a set of image views full screen by borrowing the views themselves, not copies. Each
 * view's place is first recorded in an XHViewState; the chosen view then grows in the window, and
 * afterwards every view gets its own page in a scroll view. A tap or a long enough vertical drag
 * runs prepareToDismiss, which returns the other views, and then dismissWithAnimate, which flies
 * the current one home and deletes the states. A short drag reopens the viewer through
 * showWithSelectedView.
 */
#include "app/spare/viewer/XHImageViewer.h"

#include <algorithm>
#include <cmath>

#include "app/spare/viewer/XHViewState.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationDelegate.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/touch/PanGestureRecognizer.h"
#include "platform/ui/touch/TapGestureRecognizer.h"

namespace {

// The one image view a pan drags, whichever viewer it is in.
struct XHDraggedView {
    // Weak, because this shared record outlives the viewers and must not keep an image view alive.
    std::weak_ptr<ui::ImageView> view;
};

std::shared_ptr<XHDraggedView> dragged() { return fnd::Singletons::shared<XHDraggedView>(); }

}  // namespace

std::shared_ptr<XHImageViewer> XHImageViewer::init() {
    auto viewer = std::make_shared<XHImageViewer>();
    viewer->setup();
    return viewer;
}

// The given frame is ignored; the viewer covers the main screen.
XHImageViewer::XHImageViewer(ui::Rect) : ui::View(ui::Screen::mainScreen()->bounds()) {}

void XHImageViewer::setup() {
    setBackgroundColor(ui::Color::white(0.1, 1));
    backgroundScale = 0.95;
    auto pan = std::make_shared<ui::PanGestureRecognizer>();
    pan->setMaximumNumberOfTouches(1);
    // Needs a shared_ptr owner, so this cannot run in the constructor. The weak pointer keeps the
    // recognizer from holding its own view.
    std::weak_ptr<XHImageViewer> weak = std::static_pointer_cast<XHImageViewer>(shared_from_this());
    pan->addTarget([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        auto* p = dynamic_cast<ui::PanGestureRecognizer*>(&g);
        if (self && p) self->didPan(g.state(), p->translationInView(self).y);
    });
    addGestureRecognizer(pan);
}

std::shared_ptr<ui::ImageView> XHImageViewer::draggedView() { return dragged()->view.lock(); }

void XHImageViewer::setBackgroundColor(ui::Color color) {
    // The colour is split: the viewer itself stays clear, and the opaque page colour goes to the
    // scroll view, whose alpha fades it. It is applied when the scroll view is made.
    pageColor_ = color.withAlpha(1);
    ui::View::setBackgroundColor(color.withAlpha(0));
}

std::shared_ptr<ui::Window> XHImageViewer::window() const {
    auto app = ui::Application::shared();
    if (auto delegate = app->delegate())
        if (auto w = delegate->window()) return w;
    return app->keyWindow();
}

std::shared_ptr<ui::View> XHImageViewer::behindView() const {
    auto w = window();
    if (!w) return nullptr;
    if (auto root = w->rootViewController()) return root->view();
    return w->rootView();
}

void XHImageViewer::fit(ui::View& view, double width, double height) const {
    ui::Size size = view.frame().size;
    if (auto* imageView = dynamic_cast<ui::ImageView*>(&view))
        if (imageView->image()) size = imageView->image()->size();
    if (size.width <= 0 || size.height <= 0) return;
    // The smaller ratio fits the whole image. A 400 by 200 image in 320 by 480 gives r = 0.8, so
    // it becomes 320 by 160 at y = 160. Small images are enlarged, and a view without a size is
    // left alone.
    double r = std::min(width / size.width, height / size.height);
    view.setFrame(ui::Rect((width - size.width * r) / 2, (height - size.height * r) / 2, size.width * r, size.height * r));
}

void XHImageViewer::moveIntoWindow(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::Window>& window) {
    ui::Rect onScreen = view->frame();
    // The place on screen is worked out before the move, because the frame means something else
    // under the new superview.
    if (auto superview = view->superview()) onScreen = superview->convertRectToView(view->frame(), window);
    window->addSubview(view);
    view->setFrame(onScreen);
}

void XHImageViewer::putBack(const std::shared_ptr<ui::ImageView>& view) {
    auto state = XHViewState::existingStateForView(view);
    if (!state) return;
    // The frame is set under an identity transform and the saved transform applied afterwards;
    // setting a frame on a transformed view would give the wrong size.
    view->setTransform(ui::AffineTransform());
    view->setFrame(state->frame);
    view->setTransform(state->transform);
    if (auto superview = state->superview.lock())
        superview->addSubview(view);
    else
        view->removeFromSuperview();  // its screen is gone
}

void XHImageViewer::setImageViewsFromArray(const std::vector<std::shared_ptr<ui::View>>& views) {
    std::vector<std::shared_ptr<ui::ImageView>> kept;
    for (const auto& v : views) {
        auto imageView = std::dynamic_pointer_cast<ui::ImageView>(v);
        if (!imageView) continue;
        // The state is taken before interaction is switched off, since closing restores the flag
        // from it.
        XHViewState::viewStateForView(imageView)->setStateWithView(*imageView);
        imageView->setUserInteractionEnabled(false);
        kept.push_back(imageView);
    }
    imgViews_ = kept;
}

void XHImageViewer::showWithImageViews(const std::vector<std::shared_ptr<ui::View>>& views,
                                       const std::shared_ptr<ui::View>& selectedView) {
    setImageViewsFromArray(views);
    if (imgViews_.empty()) return;
    auto selected = std::dynamic_pointer_cast<ui::ImageView>(selectedView);
    // A selection that is missing, or not among the kept image views, falls back to the first.
    if (!selected || std::find(imgViews_.begin(), imgViews_.end(), selected) == imgViews_.end()) selected = imgViews_.front();
    showWithSelectedView(selected);
}

void XHImageViewer::showWithSelectedView(const std::shared_ptr<ui::ImageView>& selectedView) {
    auto it = std::find(imgViews_.begin(), imgViews_.end(), selectedView);
    auto w = window();
    if (it == imgViews_.end() || !w) return;
    // A viewer opened again after it closed takes the views' places anew.
    for (const auto& u : imgViews_)
        if (!XHViewState::existingStateForView(u)) {
            // Existing states are not overwritten: after a short drag the view lies in the window,
            // and recording that would lose its real home.
            XHViewState::viewStateForView(u)->setStateWithView(*u);
            u->setUserInteractionEnabled(false);
        }
    if (scrollView_)
        while (!scrollView_->subviews().empty()) scrollView_->subviews().back()->removeFromSuperview();
    size_t index = static_cast<size_t>(it - imgViews_.begin());

    if (!scrollView_) {
        scrollView_ = std::make_shared<ui::ScrollView>(bounds());
        scrollView_->setPagingEnabled(true);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setShowsVerticalScrollIndicator(false);
        scrollView_->ui::View::setBackgroundColor(pageColor_);
        scrollView_->setAlpha(0);
    }
    addSubview(scrollView_);
    w->addSubview(shared_from_this());
    const double W = w->frame().width(), H = w->frame().height();
    // Comes after the viewer is added to the window, so the image lies above it while growing.
    moveIntoWindow(selectedView, w);

    auto behind = behindView();
    auto scroll = scrollView_;
    const double scale = backgroundScale;
    ui::View::animate(
        kAnimationDuration,
        [&] {
            scroll->setAlpha(1);
            if (behind) behind->setTransform(ui::AffineTransform::scale(scale, scale));
            selectedView->setTransform(ui::AffineTransform());
            fit(*selectedView, W, H);
        },
        [weak = std::weak_ptr<XHImageViewer>(std::static_pointer_cast<XHImageViewer>(shared_from_this())), index, W, H](bool) {
            // This runs after the animation, so it holds copies and a weak pointer instead of
            // references to locals.
            auto self = weak.lock();
            if (!self) return;
            auto sv = self->scrollView_;
            // Three images on a 320 wide window give a width of 960, with image 1 at offset 320.
            // The height of 0 leaves no vertical scrolling.
            sv->setContentSize({self->imgViews_.size() * W, 0});
            sv->setContentOffset({index * W, 0});
            // The scroll view is reused on later openings, so the tap recognizer is added just
            // once.
            if (!self->tapAdded_) {
                self->tapAdded_ = true;
                sv->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
                    if (auto viewer = weak.lock()) viewer->tappedScrollView();
                }));
            }
            for (size_t i = 0; i < self->imgViews_.size(); ++i) {
                const auto& u = self->imgViews_[i];
                u->setTransform(ui::AffineTransform());
                self->fit(*u, W, H);
                auto page = XHZoomingImageView::initWithFrame(ui::Rect(i * W, 0, W, H));
                page->setImageView(u);
                sv->addSubview(page);
            }
        });
}

long XHImageViewer::pageIndex() const {
    if (!scrollView_ || scrollView_->bounds().width() <= 0) return 0;
    // Rounds to the nearest page: at a width of 320, offset 470 gives page 1 and offset 500 gives
    // page 2.
    return static_cast<long>(scrollView_->contentOffset().x / scrollView_->bounds().width() + 0.5);
}

std::shared_ptr<ui::ImageView> XHImageViewer::currentView() const {
    long i = pageIndex();
    if (i < 0 || static_cast<size_t>(i) >= imgViews_.size()) return nullptr;
    return imgViews_[size_t(i)];
}

void XHImageViewer::prepareToDismiss() {
    auto current = currentView();
    if (auto d = delegate.lock()) d->imageViewerWillDismissWithSelectedView(*this, current);
    // The current view is left out because the dismissal still has to animate it. A drag calls
    // this at its start, so the delegate is told even if the viewer then reopens.
    for (const auto& u : imgViews_)
        if (u != current) putBack(u);
}

void XHImageViewer::dismissWithAnimate() {
    auto current = currentView();
    auto w = window();
    auto self = std::static_pointer_cast<XHImageViewer>(shared_from_this());
    // The strong pointer keeps the viewer alive until the animation is over. The interaction flag
    // must be read before its state is removed.
    auto finish = [self] {
        for (const auto& u : self->imgViews_) {
            if (auto state = XHViewState::existingStateForView(u)) u->setUserInteractionEnabled(state->userInteratctionEnabled);
            XHViewState::removeViewStateForView(u.get());  // the states go with the showing
        }
        self->removeFromSuperview();
    };
    auto state = XHViewState::existingStateForView(current);
    if (!current || !w || !state) {
        // Must precede finish, which deletes the state that putBack reads.
        if (current) putBack(current);
        finish();
        return;
    }
    // Read before the transform is cleared, so the flight starts where a drag left the image, at
    // its shrunken size.
    ui::Rect shown = current->frame();
    current->setTransform(ui::AffineTransform());
    if (auto superview = current->superview()) shown = superview->convertRectToView(shown, w);
    w->addSubview(current);
    current->setFrame(shown);

    auto behind = behindView();
    auto scroll = scrollView_;
    ui::Rect home = state->frame;
    // The flight takes place in the window, so the saved frame is converted to its coordinates; if
    // the old superview is gone, it is used unchanged.
    if (auto superview = state->superview.lock()) home = superview->convertRectToView(state->frame, w);
    ui::View::animate(
        kAnimationDuration,
        [&] {
            if (scroll) scroll->setAlpha(0);
            if (behind) behind->setTransform(ui::AffineTransform());
            current->setFrame(home);
            current->setTransform(state->transform);
        },
        [self, current, finish](bool) {
            // Moves the view from the window back to its own superview, with the frame in that
            // superview's coordinates.
            self->putBack(current);
            finish();
        });
}

void XHImageViewer::tappedScrollView() {
    prepareToDismiss();
    dismissWithAnimate();
}

void XHImageViewer::didPan(ui::GestureRecognizerState state, double ty) {
    auto shared = dragged();
    switch (state) {
        case ui::GestureRecognizerState::Began: {
            // Forgets any earlier drag. If this start returns early, no view is stored and the
            // later phases do nothing.
            shared->view.reset();
            auto d = currentView();
            if (!d) return;
            // The zooming page that holds the view; none before the opening has finished.
            std::shared_ptr<XHZoomingImageView> page;
            // The search must come before moveIntoWindow, which takes the view out of its page.
            for (auto v = d->superview(); v && !page; v = v->superview()) page = std::dynamic_pointer_cast<XHZoomingImageView>(v);
            if (!page || page->isViewing()) return;
            auto w = window();
            if (!w) return;
            moveIntoWindow(d, w);
            prepareToDismiss();
            shared->view = d;
            break;
        }
        case ui::GestureRecognizerState::Changed: {
            auto d = shared->view.lock();
            if (!d) return;
            // The image follows the finger and shrinks slightly: at ty = 100 the scale is 0.9 and
            // the scroll view's alpha 0.5. The direction makes no difference to either.
            double s = 1 - std::fabs(ty) / 1000;
            d->setTransform({s, 0, 0, s, 0, ty});
            if (scrollView_) scrollView_->setAlpha(std::clamp(1 - std::fabs(ty) / 200, 0.0, 1.0));
            break;
        }
        case ui::GestureRecognizerState::Ended:
        case ui::GestureRecognizerState::Cancelled: {
            auto d = shared->view.lock();
            shared->view.reset();
            if (!d) return;
            // The alpha stands for the distance: a drag of less than 100 points either way reopens
            // the viewer, and 100 or more closes it. A cancelled pan is judged the same way.
            if (scrollView_ && scrollView_->alpha() > 0.5)
                showWithSelectedView(d);
            else
                dismissWithAnimate();
            break;
        }
        default: break;
    }
}
