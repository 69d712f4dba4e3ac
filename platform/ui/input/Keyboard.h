#pragma once

#include <memory>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class View;
class Window;
class TextInput;
class KeyboardKeysView;

// The on-screen keyboard: a view in its own window above the normal level, 216 points high
// on the phone (264 on a tablet) whatever keys it shows. It slides in when a text input
// becomes first responder and out when none is left, posting on the default centre, with the
// frames in window coordinates:
//   will show / will change frame → (0.25 s, curve 7) → did change frame / did show, and
//   will hide / will change frame → (0.25 s) → did change frame / did hide.
class Keyboard {
public:
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
    static constexpr const char* kWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
    static constexpr const char* kDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
    static constexpr const char* kFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* kFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* kAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr const char* kAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;
    static constexpr double kPhoneHeight = 216;
    static constexpr double kPadHeight = 264;
    static constexpr double kWindowLevel = 10;  // above normal windows, below alerts

    static std::shared_ptr<Keyboard> shared();

    // The container the keyboard lives in (what a dragging chat screen moves); made on demand.
    static std::shared_ptr<View> hostView();
    std::shared_ptr<Window> window();

    bool isVisible() const { return visible_; }
    // The keys' height for the device (without an accessory view).
    double keyboardHeight() const;
    // Where the keyboard rests while shown, in window coordinates (accessory included).
    Rect shownFrame() const;
    Rect hiddenFrame() const;

    // The container the keys sit in while the keyboard is on screen; empty while it is down.
    // A screen that lets a finger drag the keyboard moves (and may hide) this view directly;
    // the next show puts it back where it rests and makes it visible again.
    std::shared_ptr<View> containerView() const { return visible_ ? host_ : nullptr; }

    // A drag can move the container; restore puts it back where it rests.
    void setHostFrame(Rect frame);
    void restoreHostFrame();

    // Called by text inputs as they become and resign first responder.
    void inputDidBecomeFirstResponder(const std::shared_ptr<TextInput>& input);
    void inputDidResignFirstResponder();

    // The painted keys (their layout follows the focused input's keyboard type; every kind is
    // as high as the letters, so the frames above do not depend on it).
    std::shared_ptr<KeyboardKeysView> keysView();

    // The text input now typing (empty when none, and while a modal window such as an alert
    // lies above the input's window: keys pressed then reach nothing).
    std::shared_ptr<TextInput> currentInput() const;
    // The keyboard is up for an input, but a modal window above it takes the keys.
    bool isCoveredByModalWindow() const;

    Keyboard() = default;
    ~Keyboard();

private:
    void show();
    void hide();
    void slide(Rect begin, Rect end);
    void installContent(const std::shared_ptr<TextInput>& input);
    void post(const char* name, Rect begin, Rect end);

    std::shared_ptr<Window> window_;
    std::shared_ptr<View> host_;
    std::shared_ptr<View> keys_;
    std::shared_ptr<View> content_;
    std::shared_ptr<View> accessory_;
    std::weak_ptr<TextInput> input_;
    bool visible_ = false;
    uint64_t generation_ = 0;
};

}  // namespace ui
