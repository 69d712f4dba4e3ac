#pragma once

#include <functional>
#include <memory>

#include "platform/ui/animation/AnimationOptions.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/scroll/ScrollView.h"

namespace ui {
class GestureRecognizer;
}

// Keyboard tracking for any scroll view: the keyboard's show and hide notifications become
// callbacks kept on the scroll view, and, when asked, the finger that scrolls the view can
// drag the keyboard down (it follows the finger and, released moving down, slides away).
// The state lives on the scroll view itself, one slot per key. Main thread only.
class XHKeyboardControl {
public:
    using VoidBlock = std::function<void()>;
    using ShownBlock = std::function<void(bool shown)>;
    using PointBlock = std::function<void(ui::Point point)>;
    using WillChangeBlock =
        std::function<void(ui::Rect keyboardRect, ui::AnimationOptions options, double duration, bool showing)>;

    static constexpr const char* kWillBeDismissedKey = "KeyboardWillBeDismissedBlockKey";
    static constexpr const char* kDidHideKey = "KeyboardDidHideBlockKey";
    static constexpr const char* kDidChangeKey = "KeyboardDidChangeBlockKey";
    static constexpr const char* kDidScrollToPointKey = "KeyboardDidScrollToPointBlockKey";
    static constexpr const char* kWillSnapBackToPointKey = "KeyboardWillSnapBackToPointBlockKey";
    static constexpr const char* kWillChangeKey = "KeyboardWillChangeBlockKey";
    static constexpr const char* kKeyboardViewKey = "KeyboardViewKey";
    static constexpr const char* kPreviousKeyboardYKey = "PreviousKeyboardYKey";
    static constexpr const char* kMessageInputBarHeightKey = "MessageInputBarHeightKey";
    static constexpr const char* kPanTargetName = "XHkeyboardControl.handlePanGesture";

    static constexpr double kDismissDuration = 0.3;
    static constexpr double kSnapBackDuration = 0.2;

    // ---- callbacks ----
    static void setKeyboardWillBeDismissed(ui::ScrollView& view, VoidBlock block);
    static VoidBlock keyboardWillBeDismissed(const ui::ScrollView& view);
    static void setKeyboardDidHide(ui::ScrollView& view, VoidBlock block);
    static VoidBlock keyboardDidHide(const ui::ScrollView& view);
    static void setKeyboardDidChange(ui::ScrollView& view, ShownBlock block);
    static ShownBlock keyboardDidChange(const ui::ScrollView& view);
    static void setKeyboardDidScrollToPoint(ui::ScrollView& view, PointBlock block);
    static PointBlock keyboardDidScrollToPoint(const ui::ScrollView& view);
    static void setKeyboardWillSnapBackToPoint(ui::ScrollView& view, PointBlock block);
    static PointBlock keyboardWillSnapBackToPoint(const ui::ScrollView& view);
    static void setKeyboardWillChange(ui::ScrollView& view, WillChangeBlock block);
    static WillChangeBlock keyboardWillChange(const ui::ScrollView& view);

    // ---- state ----
    static std::shared_ptr<ui::View> keyboardView(const ui::ScrollView& view);
    static void setKeyboardView(ui::ScrollView& view, std::shared_ptr<ui::View> keyboard);
    // Kept at float precision; 0 when unset.
    static float previousKeyboardY(const ui::ScrollView& view);
    static void setPreviousKeyboardY(ui::ScrollView& view, float y);
    static float messageInputBarHeight(const ui::ScrollView& view);
    static void setMessageInputBarHeight(ui::ScrollView& view, float height);

    // ---- set-up ----
    // Observes the four keyboard notifications; with `panToDismiss` the scroll view's own pan
    // also drags the keyboard.
    static void setupPanGestureControlKeyboardHide(const std::shared_ptr<ui::ScrollView>& view, bool panToDismiss);
    static void disSetupPanGestureControlKeyboardHide(const std::shared_ptr<ui::ScrollView>& view, bool panToDismiss);

    // The view the keyboard sits in while it is up (the platform keyboard's container).
    static std::shared_ptr<ui::View> findKeyboard();
    // A keyboard curve (0…3) as animation options; anything else gives 0.
    static ui::AnimationOptions animationOptionsForCurve(int64_t curve);

    static void handlePanGesture(const std::shared_ptr<ui::ScrollView>& view, ui::GestureRecognizer& pan);
};
