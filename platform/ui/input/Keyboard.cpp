/*
 * Shows, swaps and hides the on-screen keyboard as text inputs gain and lose focus. The window and
 * its views are built on first use, and a host view inside it carries the input's accessory bar
 * above either its own input view or the painted keys. Gaining focus installs that content and
 * then slides the host in, or just resizes it if the keyboard is already up; losing focus queues a
 * hide on the main run loop. A generation counter, raised at each focus change, lets queued work
 * see that it is out of date.
 */
#include "platform/ui/input/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/input/KeyboardKeysView.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/input/TextInput.h"
#include "platform/ui/view/Window.h"

namespace ui {

namespace {

// The keyboard's window covers the screen but only the keyboard takes touches.
class KeyboardWindow : public Window {
public:
    using Window::Window;
    // A hit on the window itself means no subview claimed the point, so it is reported as no hit.
    std::shared_ptr<View> hitTest(Point point, const Event* event) override {
        auto hit = Window::hitTest(point, event);
        return hit.get() == this ? nullptr : hit;
    }
};

}  // namespace

std::shared_ptr<Keyboard> Keyboard::shared() { return fnd::Singletons::shared<Keyboard>(); }

Keyboard::~Keyboard() {
    // Checking that the Application exists keeps teardown from asking for a shared instance that
    // is already gone.
    if (window_ && fnd::Singletons::exists<Application>()) Application::shared()->removeWindow(window_);
}

std::shared_ptr<View> Keyboard::hostView() {
    auto k = shared();
    // Called for its side effect: host_ is null until the window has been built.
    k->window();
    return k->host_;
}

double Keyboard::keyboardHeight() const {
    return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad ? kPadHeight : kPhoneHeight;
}

std::shared_ptr<Window> Keyboard::window() {
    if (!window_) {
        Size s = Screen::mainScreen()->size();
        window_ = std::make_shared<KeyboardWindow>(Rect(0, 0, s.width, s.height));
        window_->setBackgroundColor(Color::clear());
        window_->setOpaque(false);
        window_->setWindowLevel(kWindowLevel);
        double h = keyboardHeight();
        // The host starts just below the bottom edge of the screen, ready to slide up.
        host_ = std::make_shared<View>(Rect(0, s.height, s.width, h));
        keys_ = std::make_shared<KeyboardKeysView>(Rect(0, 0, s.width, h));
        // The keys keep their height when an accessory bar makes the container taller.
        keys_->setAutoresizingMask(AutoresizingFlexibleWidth);
        host_->addSubview(keys_);
        host_->setHidden(true);
        window_->addSubview(host_);
        window_->setHidden(true);
    }
    return window_;
}

Rect Keyboard::shownFrame() const {
    Size s = Screen::mainScreen()->size();
    double h = keyboardHeight();
    // content_ is set only for an input's own view; while it is null the painted keys set the
    // height. On a phone screen 667 high, a 44-point accessory makes the height 260 and the top
    // 407.
    if (content_) h = content_->frame().height();
    if (accessory_) h += accessory_->frame().height();
    return Rect(0, s.height - h, s.width, h);
}

Rect Keyboard::hiddenFrame() const {
    Rect shown = shownFrame();
    // The size matches the shown frame, so a slide between the two changes only the vertical
    // position.
    return Rect(0, Screen::mainScreen()->size().height, shown.width(), shown.height());
}

void Keyboard::setHostFrame(Rect frame) {
    window();
    host_->setFrame(frame);
}

void Keyboard::restoreHostFrame() {
    window();
    host_->setFrame(visible_ ? shownFrame() : hiddenFrame());
}

std::shared_ptr<KeyboardKeysView> Keyboard::keysView() {
    window();
    return std::static_pointer_cast<KeyboardKeysView>(keys_);
}

namespace {

// Windows are ordered by level, then by showing order: a modal window after the input's own
// takes its keys; an input on no window is behind any modal window.
bool behindModalWindow(const std::shared_ptr<TextInput>& input) {
    auto view = std::dynamic_pointer_cast<View>(input);
    auto own = view ? view->window() : nullptr;
    // An input without a window counts as lying below the whole list. Otherwise only windows after
    // its own matter: an alert listed after it covers it, one listed before it does not.
    bool above = own == nullptr;
    for (const auto& w : Application::shared()->windows()) {
        if (w == own) {
            above = true;
            continue;
        }
        if (above && w->isModal() && !w->isHidden()) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<TextInput> Keyboard::currentInput() const {
    // input_ is weak, so an input destroyed while the keyboard is up simply reads as none.
    auto input = visible_ ? input_.lock() : nullptr;
    return input && !behindModalWindow(input) ? input : nullptr;
}

bool Keyboard::isCoveredByModalWindow() const {
    auto input = visible_ ? input_.lock() : nullptr;
    return input && behindModalWindow(input);
}

// Expects window() to have run, since it uses host_ and keys_. It must also run before
// shownFrame() is asked for the new input's frame, which depends on the content_ and accessory_
// set here.
void Keyboard::installContent(const std::shared_ptr<TextInput>& input) {
    if (content_ && content_ != keys_) content_->removeFromSuperview();
    if (accessory_) accessory_->removeFromSuperview();
    content_.reset();
    accessory_.reset();
    Size s = Screen::mainScreen()->size();
    double top = 0;
    if (auto acc = input->inputAccessoryView()) {
        accessory_ = acc;
        // The bar keeps its own height and is stretched to the screen's width; what follows starts
        // at its lower edge.
        accessory_->setFrame(Rect(0, 0, s.width, acc->frame().height()));
        host_->addSubview(accessory_);
        top = acc->frame().height();
    }
    if (auto custom = input->inputView()) {
        content_ = custom;
        // The painted keys are hidden rather than removed, so the next input without a view of its
        // own can reuse them.
        keys_->setHidden(true);
        // A custom view that has no height yet gets the standard keyboard height.
        double h = custom->frame().height() > 0 ? custom->frame().height() : keyboardHeight();
        custom->setFrame(Rect(0, top, s.width, h));
        host_->addSubview(custom);
    } else {
        auto keys = std::static_pointer_cast<KeyboardKeysView>(keys_);
        keys->setKeyboardType(input->keyboardType());
        keys->setReturnKeyType(input->returnKeyType());
        keys_->setHidden(false);
        keys_->setFrame(Rect(0, top, s.width, keyboardHeight()));
    }
}

void Keyboard::post(const char* name, Rect begin, Rect end) {
    fnd::Dictionary info{{kFrameBeginUserInfoKey, valueWithRect(begin)},
                         {kFrameEndUserInfoKey, valueWithRect(end)},
                         {kAnimationDurationUserInfoKey, kAnimationDuration},
                         {kAnimationCurveUserInfoKey, kAnimationCurve}};
    fnd::NotificationCenter::defaultCenter()->post(name, {}, info);
}

void Keyboard::inputDidBecomeFirstResponder(const std::shared_ptr<TextInput>& input) {
    window();
    input_ = input;
    // Makes a hide queued by the previous input's resignation stale.
    ++generation_;
    // Taken before the content changes. While visible it is the host's actual frame, so a
    // container that was dragged reports where it really is.
    Rect before = visible_ ? host_->frame() : hiddenFrame();
    installContent(input);
    if (visible_) {
        Rect after = shownFrame();
        // Moving between inputs with equal frames posts nothing, and a changed frame is applied at
        // once, without a slide.
        if (after != before) {
            post(kWillChangeFrameNotification, before, after);
            host_->setFrame(after);
            post(kDidChangeFrameNotification, before, after);
        }
        return;
    }
    show();
}

void Keyboard::inputDidResignFirstResponder() {
    // Another input taking over resigns this one first; only hide if none is first afterwards.
    uint64_t gen = ++generation_;
    std::weak_ptr<Keyboard> weak = shared();
    fnd::RunLoop::main().post([weak, gen] {
        auto k = weak.lock();
        if (!k || k->generation_ != gen || !k->visible_) return;
        k->hide();
    });
}

void Keyboard::show() {
    // Set before the slide, which reads it to choose between the show and hide notifications.
    visible_ = true;
    Rect begin = hiddenFrame(), end = shownFrame();
    host_->setFrame(begin);
    host_->setHidden(false);
    window_->setHidden(false);
    Application::shared()->addWindow(window_);
    slide(begin, end);
}

void Keyboard::hide() {
    visible_ = false;
    // Starts from where the host is now, so a keyboard dragged partway down leaves from there.
    Rect begin = host_->frame(), end = hiddenFrame();
    slide(begin, end);
}

// Tells the will-notifications, slides the host, and tells the did-notifications when the slide
// ends, unless the keyboard was shown, hidden or moved again meanwhile.
void Keyboard::slide(Rect begin, Rect end) {
    const bool showing = visible_;
    post(showing ? kWillShowNotification : kWillHideNotification, begin, end);
    post(kWillChangeFrameNotification, begin, end);
    uint64_t gen = generation_;
    auto host = host_;
    View::animate(kAnimationDuration, 0, animationOptionsForCurve(AnimationCurve::Keyboard), [host, end] { host->setFrame(end); });
    std::weak_ptr<Keyboard> weak = shared();
    fnd::RunLoop::main().postAfter(kAnimationDuration, [weak, gen, begin, end, showing] {
        auto k = weak.lock();
        // A focus change during the slide drops this step. Without the check, the end of an old
        // hide would take away a window that had just been shown again.
        if (!k || k->visible_ != showing || k->generation_ != gen) return;
        if (!showing) {
            // The window stays in place until the slide out has ended, or the keyboard would
            // vanish at its start.
            k->host_->setHidden(true);
            k->window_->setHidden(true);
            Application::shared()->removeWindow(k->window_);
        }
        k->post(kDidChangeFrameNotification, begin, end);
        k->post(showing ? kDidShowNotification : kDidHideNotification, begin, end);
    });
}

}  // namespace ui
