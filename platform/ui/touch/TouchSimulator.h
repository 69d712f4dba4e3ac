#pragma once

#include <memory>
#include <vector>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/touch/SwipeGestureRecognizer.h"
#include "platform/ui/touch/Touch.h"

namespace ui {

class View;
class Window;

// Plays finger input into a window for tests and the simulator. Gestures advance the manual
// clock through fnd::RunLoop::main().runFor, so timers (long press, double-tap wait) fire in
// order. Points are in the window's coordinates; the view forms aim at the view's centre.
class TouchSimulator {
public:
    static constexpr double kTapHold = 0.05;      // finger down time of a tap
    static constexpr double kTapGap = 0.1;        // between the taps of a double tap
    static constexpr double kMoveStep = 1.0 / 60; // time between drag samples

    // Single taps; returns false when nothing is there to touch.
    static bool tap(const std::shared_ptr<Window>& window, Point point);
    static bool tap(const std::shared_ptr<View>& view);
    static bool doubleTap(const std::shared_ptr<Window>& window, Point point);
    static bool doubleTap(const std::shared_ptr<View>& view);
    static bool longPress(const std::shared_ptr<Window>& window, Point point, double duration);
    static bool longPress(const std::shared_ptr<View>& view, double duration);
    // Down at the first point, through the others evenly over `duration`, up at the last.
    static bool drag(const std::shared_ptr<Window>& window, const std::vector<Point>& points, double duration);
    // A quick 100-point stroke from `point` in `direction`.
    static bool swipe(const std::shared_ptr<Window>& window, Point point, SwipeDirection direction);
    static bool swipe(const std::shared_ptr<View>& view, SwipeDirection direction);

    // Step by step: one finger, delivered now; the caller advances time in between.
    static std::shared_ptr<Touch> touchDown(const std::shared_ptr<Window>& window, Point point, int tapCount = 1);
    static void touchMove(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch, Point point);
    static void touchUp(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch);
    static void touchCancel(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch);

    // The window that holds the view and the view's centre in its coordinates.
    static bool locate(const std::shared_ptr<View>& view, std::shared_ptr<Window>& window, Point& point);
};

}  // namespace ui
