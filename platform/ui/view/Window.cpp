/*
 * Routes touches to gesture recognisers and views, and ties a window to the application's window
 * list and key window. When a touch begins, it is hit-tested once and the recognisers that may see
 * it are gathered from the hit view upwards; later phases reuse that result. Recognisers get each
 * phase before the view does, which lets one of them hold back the view's end of touch. Calls that
 * go through sharedWindow() or sendEvent need the window to be owned by a shared_ptr.
 */
#include "platform/ui/view/Window.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/input/MenuController.h"
#include "platform/ui/touch/Event.h"
#include "platform/ui/touch/GestureRecognizer.h"

namespace ui {

Window::Window(Rect frame) : View(frame) {}

Window::Window() : View(Screen::mainScreen()->bounds()) {}

void Window::setWindowLevel(double level) {
    level_ = level;
    Application::shared()->windowLevelChanged();
}

// Reinstalling the current view changes nothing. The old view is removed only if it is still a
// child of this window, since it may have been moved elsewhere meanwhile. A null view just leaves
// the window without a root.
void Window::installRootView(const std::shared_ptr<View>& view) {
    auto old = rootView_.lock();
    if (old == view) return;
    if (old && old->superview().get() == this) old->removeFromSuperview();
    rootView_ = view;
    if (!view) return;
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(view);
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::shared()->addWindow(sharedWindow());
    makeKeyWindow();
}

void Window::makeKeyWindow() { Application::shared()->setKeyWindow(sharedWindow()); }

bool Window::isKeyWindow() const { return Application::shared()->keyWindow().get() == this; }

namespace {

// A control between the hit view and the recogniser's view (the hit view included) keeps
// its taps from recognisers that leave controls alone.
bool controlBetween(const std::shared_ptr<View>& hit, const std::shared_ptr<View>& owner) {
    // The walk stops before owner, so owner itself is not tested: a recogniser on a control still
    // gets touches that land on a plain label inside it.
    for (auto v = hit; v && v != owner; v = v->superview())
        if (v->isControl()) return true;
    return false;
}

// One undecided recogniser that is enabled, delays ends and tracks this touch is enough to hold
// the end back.
bool waitsForRecognizer(const Touch& touch) {
    for (auto& g : touch.gestureRecognizers())
        if (g->state() == GestureRecognizerState::Possible && g->delaysTouchesEnded() && g->isEnabled() &&
            g->isTracking(touch))
            return true;
    return false;
}

}  // namespace

class TouchDispatch {
public:
    // Called only for the Began phase, so the view and recogniser list chosen here last for the
    // whole touch. Without a hit the touch gets neither. The walk runs from the hit view to the
    // root, so the innermost recognisers come first in the list.
    static void begin(Window& window, const std::shared_ptr<Touch>& touch, const Event& event) {
        auto hit = window.hitTest(touch->locationInWindow(), &event);
        touch->view_ = hit;
        touch->window_ = window.sharedWindow();
        touch->deliveredToView_ = static_cast<bool>(hit);
        if (!hit) return;
        for (auto v = hit; v; v = v->superview()) {
            for (auto& g : v->gestureRecognizers()) {
                if (!g->isEnabled()) continue;
                // For a tap on a button inside a panel, the panel's recogniser is skipped if it
                // ignores controls, while the button's own are kept.
                if (g->ignoresTouchesOnControls() && v != hit && controlBetween(hit, v)) continue;
                if (g->shouldReceiveTouch && !g->shouldReceiveTouch(*g, *touch)) continue;
                touch->recognizers_.push_back(g);
                g->trackTouch(touch);
            }
        }
    }
    static void deferEnd(Touch& touch) { touch.endDeferred_ = true; }
    static bool delivered(const Touch& touch) { return touch.deliveredToView_; }
};

void Window::sendEvent(const Event& event) {
    // Handlers may release the last outside reference to the window; this one keeps it alive until
    // the loop is done.
    auto keep = shared_from_this();
    for (auto& touch : event.allTouches()) {
        if (touch->phase() == TouchPhase::Stationary) continue;
        if (touch->phase() == TouchPhase::Began) {
            MenuController::touchBeganInWindow(*this, touch->locationInWindow());
            TouchDispatch::begin(*this, touch, event);
        }
        TouchList one{touch};
        // A copy, so handlers that alter the touch's list don't upset the loop, and the same
        // recognisers are reset at the end.
        auto recognizers = touch->gestureRecognizers();
        for (auto& g : recognizers) {
            auto s = g->state();
            bool live = s == GestureRecognizerState::Possible || s == GestureRecognizerState::Began ||
                        s == GestureRecognizerState::Changed;
            // Checked again for each recogniser, because one handled earlier in the loop may have
            // changed the state of the next.
            if (!live || !g->isEnabled() || !g->isTracking(*touch)) continue;
            switch (touch->phase()) {
                case TouchPhase::Began: g->touchesBegan(one, event); break;
                case TouchPhase::Moved: g->touchesMoved(one, event); break;
                case TouchPhase::Ended: g->touchesEnded(one, event); break;
                case TouchPhase::Cancelled: g->touchesCancelled(one, event); break;
                case TouchPhase::Stationary: break;
            }
        }
        auto view = touch->view();
        if (view && TouchDispatch::delivered(*touch)) {
            switch (touch->phase()) {
                case TouchPhase::Began: view->touchesBegan(one, event); break;
                case TouchPhase::Moved: view->touchesMoved(one, event); break;
                case TouchPhase::Ended:
                    // The recognisers have already handled this end, so one still Possible here
                    // has yet to decide. The touch is then only marked as deferred and the view
                    // gets no touchesEnded from this call.
                    if (waitsForRecognizer(*touch)) TouchDispatch::deferEnd(*touch);
                    else view->touchesEnded(one, event);
                    break;
                case TouchPhase::Cancelled: view->touchesCancelled(one, event); break;
                case TouchPhase::Stationary: break;
            }
        }
        // Resetting comes last because waitsForRecognizer above needs the states this event
        // produced.
        for (auto& g : recognizers) g->resetIfDone();
    }
}

}  // namespace ui
