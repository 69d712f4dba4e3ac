/*
 * Turns keyboard notifications and pan movements into the callbacks stored on a scroll view.
 * Set-up registers four observers and, if asked, a pan target; the did-show notification then
 * caches the keyboard's container, and until that has happened the pan handler does nothing.
 * During a pan, Began records the resting top, later movements place the keyboard below it, and
 * Ended either slides it off the screen or returns it to rest. Blocks, resting position, bar
 * height and observers are all attached objects of the scroll view, so they belong to that view
 * and not to this class.
 */
#include "app/chatkit/XHKeyboardControl.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/scroll/ScrollPanRecognizer.h"
#include "platform/ui/touch/GestureRecognizer.h"

namespace {

constexpr const char* kObservationsKey = "XHkeyboardControl.observations";

// An empty std::function tests false, so setting an empty block clears its slot. The value is
// boxed as a T, and load must ask for the same T.
template <class T>
void store(ui::ScrollView& view, const char* key, T value) {
    if (value)
        view.setAttachedObject(key, std::make_shared<T>(std::move(value)));
    else
        view.setAttachedObject(key, nullptr);
}

// Returns a copy, so a block that replaces itself while running does not destroy the one being
// run. An unset slot gives an empty function or 0.
template <class T>
T load(const ui::ScrollView& view, const char* key) {
    auto slot = view.attached<T>(key);
    return slot ? *slot : T{};
}

// The keyboard observations of one scroll view; ended when it is dropped.
struct Observations {
    std::vector<fnd::NotificationCenter::TokenPtr> tokens;
    // Runs when the slot holding this object is cleared or replaced, which makes the slot the only
    // thing to manage when observing ends.
    ~Observations() {
        auto center = fnd::NotificationCenter::defaultCenter();
        for (auto& t : tokens) center->removeObserver(t);
    }
};

// Serves both will-notifications: hide is registered on it directly, show reaches it through the
// handler below. The last argument is true only for will-show.
void keyboardWillShowHide(ui::ScrollView& view, const fnd::Notification& n) {
    ui::Rect keyboardRect = ui::rectFromValue(n.userInfo[ui::Keyboard::kFrameEndUserInfoKey]);
    int64_t curve = n.userInfo[ui::Keyboard::kAnimationCurveUserInfoKey].asInt();
    double duration = n.userInfo[ui::Keyboard::kAnimationDurationUserInfoKey].asDouble();
    if (auto block = XHKeyboardControl::keyboardWillChange(view))
        block(keyboardRect, XHKeyboardControl::animationOptionsForCurve(curve), duration,
              n.name == ui::Keyboard::kWillShowNotification);
}

void handleWillShowKeyboardNotification(ui::ScrollView& view, const fnd::Notification& n) {
    // A pan may have hidden the keyboard's container while sliding it away.
    if (auto keyboard = XHKeyboardControl::keyboardView(view)) keyboard->setHidden(false);
    keyboardWillShowHide(view, n);
}

// Registered for did-show and did-hide. Did-show is where the container is looked up and cached
// for the pan handler.
void handleKeyboardWillShowHideNotification(ui::ScrollView& view, const fnd::Notification& n) {
    bool shown = false;
    if (n.name == ui::Keyboard::kDidShowNotification) {
        auto keyboard = XHKeyboardControl::findKeyboard();
        XHKeyboardControl::setKeyboardView(view, keyboard);
        if (keyboard) keyboard->setHidden(false);
        shown = true;
    } else {
        // A dismissal by pan ends with the container hidden; it is made visible again here so the
        // next keyboard can be seen.
        if (auto keyboard = XHKeyboardControl::keyboardView(view)) keyboard->setHidden(false);
        view.resignFirstResponder();
    }
    if (auto block = XHKeyboardControl::keyboardDidChange(view)) block(shown);
}

}  // namespace

// Each callback is a setter and getter pair over one key, and the block type must be the same in
// both.
void XHKeyboardControl::setKeyboardWillBeDismissed(ui::ScrollView& v, VoidBlock b) { store(v, kWillBeDismissedKey, std::move(b)); }
XHKeyboardControl::VoidBlock XHKeyboardControl::keyboardWillBeDismissed(const ui::ScrollView& v) {
    return load<VoidBlock>(v, kWillBeDismissedKey);
}
void XHKeyboardControl::setKeyboardDidHide(ui::ScrollView& v, VoidBlock b) { store(v, kDidHideKey, std::move(b)); }
XHKeyboardControl::VoidBlock XHKeyboardControl::keyboardDidHide(const ui::ScrollView& v) {
    return load<VoidBlock>(v, kDidHideKey);
}
void XHKeyboardControl::setKeyboardDidChange(ui::ScrollView& v, ShownBlock b) { store(v, kDidChangeKey, std::move(b)); }
XHKeyboardControl::ShownBlock XHKeyboardControl::keyboardDidChange(const ui::ScrollView& v) {
    return load<ShownBlock>(v, kDidChangeKey);
}
void XHKeyboardControl::setKeyboardDidScrollToPoint(ui::ScrollView& v, PointBlock b) {
    store(v, kDidScrollToPointKey, std::move(b));
}
XHKeyboardControl::PointBlock XHKeyboardControl::keyboardDidScrollToPoint(const ui::ScrollView& v) {
    return load<PointBlock>(v, kDidScrollToPointKey);
}
void XHKeyboardControl::setKeyboardWillSnapBackToPoint(ui::ScrollView& v, PointBlock b) {
    store(v, kWillSnapBackToPointKey, std::move(b));
}
XHKeyboardControl::PointBlock XHKeyboardControl::keyboardWillSnapBackToPoint(const ui::ScrollView& v) {
    return load<PointBlock>(v, kWillSnapBackToPointKey);
}
void XHKeyboardControl::setKeyboardWillChange(ui::ScrollView& v, WillChangeBlock b) { store(v, kWillChangeKey, std::move(b)); }
XHKeyboardControl::WillChangeBlock XHKeyboardControl::keyboardWillChange(const ui::ScrollView& v) {
    return load<WillChangeBlock>(v, kWillChangeKey);
}

std::shared_ptr<ui::View> XHKeyboardControl::keyboardView(const ui::ScrollView& v) {
    return v.attached<ui::View>(kKeyboardViewKey);
}
void XHKeyboardControl::setKeyboardView(ui::ScrollView& v, std::shared_ptr<ui::View> keyboard) {
    v.setAttachedObject(kKeyboardViewKey, std::move(keyboard));
}
float XHKeyboardControl::previousKeyboardY(const ui::ScrollView& v) { return load<float>(v, kPreviousKeyboardYKey); }
void XHKeyboardControl::setPreviousKeyboardY(ui::ScrollView& v, float y) {
    // Stored directly and not through store, which would take a height or position of 0 for an
    // empty value and clear the slot.
    v.setAttachedObject(kPreviousKeyboardYKey, std::make_shared<float>(y));
}
float XHKeyboardControl::messageInputBarHeight(const ui::ScrollView& v) { return load<float>(v, kMessageInputBarHeightKey); }
void XHKeyboardControl::setMessageInputBarHeight(ui::ScrollView& v, float h) {
    v.setAttachedObject(kMessageInputBarHeightKey, std::make_shared<float>(h));
}

void XHKeyboardControl::setupPanGestureControlKeyboardHide(const std::shared_ptr<ui::ScrollView>& view, bool panToDismiss) {
    if (!view) return;
    auto center = fnd::NotificationCenter::defaultCenter();
    // Captured weakly because the observers end only when the view drops its slot; a strong
    // capture would keep the view, and so the observers, alive.
    std::weak_ptr<ui::ScrollView> weak = view;
    auto observations = std::make_shared<Observations>();
    auto observe = [&](const char* name, void (*handler)(ui::ScrollView&, const fnd::Notification&)) {
        observations->tokens.push_back(center->addObserver(view.get(), name, [weak, handler](const fnd::Notification& n) {
            if (auto v = weak.lock()) handler(*v, n);
        }));
    };
    observe(ui::Keyboard::kWillShowNotification, &handleWillShowKeyboardNotification);
    observe(ui::Keyboard::kWillHideNotification, &keyboardWillShowHide);
    observe(ui::Keyboard::kDidShowNotification, &handleKeyboardWillShowHideNotification);
    observe(ui::Keyboard::kDidHideNotification, &handleKeyboardWillShowHideNotification);
    // Replacing the slot ends any earlier observations, so a second set-up does not double them.
    view->setAttachedObject(kObservationsKey, observations);
    // The target has a name so that disSetupPanGestureControlKeyboardHide can find and remove it.
    if (panToDismiss)
        view->panGestureRecognizer()->addTarget(kPanTargetName, [weak](ui::GestureRecognizer& g) {
            if (auto v = weak.lock()) handlePanGesture(v, g);
        });
}

void XHKeyboardControl::disSetupPanGestureControlKeyboardHide(const std::shared_ptr<ui::ScrollView>& view,
                                                              bool panToDismiss) {
    if (!view) return;
    // Dropping the slot unregisters the observers. The callbacks, the cached container and the
    // stored numbers stay on the view.
    view->setAttachedObject(kObservationsKey, nullptr);
    // Pass true here if set-up was given true, or the pan target stays in place.
    if (panToDismiss) view->panGestureRecognizer()->removeTarget(kPanTargetName);
}

std::shared_ptr<ui::View> XHKeyboardControl::findKeyboard() { return ui::Keyboard::shared()->containerView(); }

ui::AnimationOptions XHKeyboardControl::animationOptionsForCurve(int64_t curve) {
    // The curve is placed from bit 16 up, so 2 becomes 131072; a value outside the range would set
    // bits that belong to other options.
    if (curve < 0 || curve > 3) return 0;
    return static_cast<ui::AnimationOptions>(curve) << 16;
}

void XHKeyboardControl::handlePanGesture(const std::shared_ptr<ui::ScrollView>& view, ui::GestureRecognizer& pan) {
    auto keyboard = keyboardView(*view);
    if (!keyboard || keyboard->isHidden()) return;
    const double H = ui::Screen::mainScreen()->bounds().height();
    ui::Point location = pan.locationInView(nullptr);
    double vy = 0;
    // For any other recognizer the velocity stays 0, and the release below then counts as a return
    // to rest.
    if (auto scrollPan = dynamic_cast<ui::ScrollPanRecognizer*>(&pan)) vy = scrollPan->velocity().y;
    const double barHeight = messageInputBarHeight(*view);
    ui::Rect frame = keyboard->frame();

    switch (pan.state()) {
        case ui::GestureRecognizerState::Began:
            // The later states measure against this top, so it has to be recorded before the
            // keyboard is first moved.
            setPreviousKeyboardY(*view, static_cast<float>(frame.origin.y));
            return;
        case ui::GestureRecognizerState::Ended: {
            const double resting = previousKeyboardY(*view);
            std::weak_ptr<ui::ScrollView> weak = view;
            // Dismissal needs downward speed and a keyboard already below its resting top. With
            // rest at 480 and the keyboard at 560, a speed of 200 dismisses it and -50 sends it
            // back.
            if (vy > 0 && frame.origin.y > resting) {
                ui::View::animate(
                    kDismissDuration, 0, ui::AnimationOptionCurveEaseOut,
                    [view, keyboard, H] {
                        ui::Rect f = keyboard->frame();
                        // A top equal to the screen height puts the whole keyboard just below the
                        // screen.
                        keyboard->setFrame(ui::Rect(0, H, f.width(), f.height()));
                        // Called within the animation block, so layout the callback changes can
                        // move together with the keyboard.
                        if (auto block = keyboardWillBeDismissed(*view)) block();
                    },
                    [weak, keyboard, resting](bool) {
                        // Hidden first, so that putting the frame back to rest for the next
                        // showing is not seen. Both happen even if the scroll view is gone by now.
                        keyboard->setHidden(true);
                        ui::Rect f = keyboard->frame();
                        keyboard->setFrame(ui::Rect(0, resting, f.width(), f.height()));
                        auto v = weak.lock();
                        if (!v) return;
                        // Focus is given up only after the slide; the callback after it therefore
                        // runs with the container already hidden and restored.
                        v->resignFirstResponder();
                        if (auto block = keyboardDidHide(*v)) block();
                    });
            } else {
                ui::View::animate(kSnapBackDuration, 0, ui::AnimationOptionCurveEaseOut, [view, keyboard, resting] {
                    if (auto block = keyboardWillSnapBackToPoint(*view)) block({0, resting});
                    ui::Rect f = keyboard->frame();
                    keyboard->setFrame(ui::Rect(0, resting, f.width(), f.height()));
                });
            }
            return;
        }
        default: {
            const float resting = previousKeyboardY(*view);
            // The bar height is added so that the finger drags the top edge of an input bar
            // resting on the keyboard; with no height set, it drags the keyboard's own top.
            double target = location.y + barHeight;
            // A finger still above the resting bar leaves the keyboard alone: with a bar of 44 and
            // rest at 480, a finger at 400 gives 444 and is ignored. The frame is narrowed to
            // float because the stored top was rounded the same way, and a double might never
            // compare equal.
            if (target <= frame.origin.y && static_cast<float>(frame.origin.y) == resting) return;
            // Keeps the top between rest and the screen's bottom: on a screen 800 high, a finger
            // at 500 gives 544, and one at 790 gives 834, cut to 800. std::clamp needs the resting
            // top to be no greater than the height.
            double top = std::clamp(target, static_cast<double>(resting), H);
            keyboard->setFrame(ui::Rect(0, top, frame.width(), frame.height()));
            if (auto block = keyboardDidScrollToPoint(*view)) block({0, top});
            return;
        }
    }
}
