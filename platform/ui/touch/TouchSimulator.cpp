/*
 * Builds touches and sends them to a window as events, running the main run loop between them so
 * that time passes and timers fire. The whole gestures are made from touchDown, touchMove and
 * touchUp, which reuse one Touch object from down to up. Forms that take a view first resolve it
 * to a window and a point through locate, then call the window form. Swipes are short drags.
 */
#include "platform/ui/touch/TouchSimulator.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/touch/Event.h"
#include "platform/ui/view/Window.h"

namespace ui {

namespace {
double now() { return fnd::Clock::shared().monotonic(); }
void wait(double seconds) { fnd::RunLoop::main().runFor(seconds); }
void send(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch) {
    // The touch and its event carry the same time, read at the moment of sending, so callers must
    // wait before the next step if they want time to pass.
    touch->setTimestamp(now());
    window->sendEvent(Event({touch}, touch->timestamp()));
}
}  // namespace

std::shared_ptr<Touch> TouchSimulator::touchDown(const std::shared_ptr<Window>& window, Point point, int tapCount) {
    if (!window) return nullptr;
    auto touch = std::make_shared<Touch>();
    touch->setWindow(window);
    touch->setLocationInWindow(point);
    // The second call is deliberate: each call copies the old location into previous_, so setting
    // the point twice makes both equal and the new touch shows no movement.
    touch->setLocationInWindow(point);
    touch->setTapCount(tapCount);
    touch->setPhase(TouchPhase::Began);
    send(window, touch);
    return touch;
}

void TouchSimulator::touchMove(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch, Point point) {
    if (!window || !touch) return;
    touch->setLocationInWindow(point);
    touch->setPhase(TouchPhase::Moved);
    send(window, touch);
}

void TouchSimulator::touchUp(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch) {
    if (!window || !touch) return;
    // The location is left alone, so the lift is reported where the last down or move put the
    // finger.
    touch->setPhase(TouchPhase::Ended);
    send(window, touch);
}

void TouchSimulator::touchCancel(const std::shared_ptr<Window>& window, const std::shared_ptr<Touch>& touch) {
    if (!window || !touch) return;
    touch->setPhase(TouchPhase::Cancelled);
    send(window, touch);
}

bool TouchSimulator::locate(const std::shared_ptr<View>& view, std::shared_ptr<Window>& window, Point& point) {
    if (!view) return false;
    window = view->window();
    // A view outside any window cannot be touched. On failure `point` is left unset, so callers
    // must check the result before using it.
    if (!window) return false;
    Rect b = view->bounds();
    // Taking the middle of the bounds respects a shifted bounds origin: an origin of (0, 200) with
    // size 100 by 50 gives (50, 225) before conversion to window coordinates.
    point = view->convertPointToView({b.midX(), b.midY()}, nullptr);
    return true;
}

bool TouchSimulator::tap(const std::shared_ptr<Window>& window, Point point) {
    // The hit test runs before anything is sent, so a miss produces no events. A true result means
    // the touch was delivered, not that something reacted to it.
    if (!window || !window->hitTest(point, nullptr)) return false;
    auto t = touchDown(window, point);
    wait(kTapHold);
    touchUp(window, t);
    return true;
}

bool TouchSimulator::tap(const std::shared_ptr<View>& view) {
    std::shared_ptr<Window> w;
    Point p;
    return locate(view, w, p) && tap(w, p);
}

bool TouchSimulator::doubleTap(const std::shared_ptr<Window>& window, Point point) {
    if (!window || !window->hitTest(point, nullptr)) return false;
    auto first = touchDown(window, point, 1);
    wait(kTapHold);
    touchUp(window, first);
    wait(kTapGap);
    // A double tap uses two separate touches, the second with a tap count of 2. The gap of 0.1 s
    // is shorter than TapGestureRecognizer::kTapInterval, so its wait for a second tap is still
    // running.
    auto second = touchDown(window, point, 2);
    wait(kTapHold);
    touchUp(window, second);
    return true;
}

bool TouchSimulator::doubleTap(const std::shared_ptr<View>& view) {
    std::shared_ptr<Window> w;
    Point p;
    return locate(view, w, p) && doubleTap(w, p);
}

bool TouchSimulator::longPress(const std::shared_ptr<Window>& window, Point point, double duration) {
    if (!window || !window->hitTest(point, nullptr)) return false;
    auto t = touchDown(window, point);
    // Long-press deadlines fire inside this wait; a duration below the recogniser's
    // minimumPressDuration lifts the finger first and fails it.
    wait(duration);
    touchUp(window, t);
    return true;
}

bool TouchSimulator::longPress(const std::shared_ptr<View>& view, double duration) {
    std::shared_ptr<Window> w;
    Point p;
    return locate(view, w, p) && longPress(w, p, duration);
}

bool TouchSimulator::drag(const std::shared_ptr<Window>& window, const std::vector<Point>& points, double duration) {
    if (!window || points.empty() || !window->hitTest(points.front(), nullptr)) return false;
    auto t = touchDown(window, points.front());
    if (points.size() > 1) {
        // Samples every kMoveStep along the polyline, each segment getting an equal share of time.
        double perSegment = duration / double(points.size() - 1);
        // Rounding up keeps samples no further apart than about kMoveStep: a 0.04 s segment needs
        // 2.4 steps, so it gets 3 of about 0.013 s. A zero duration still gets one step, which
        // avoids dividing by zero below.
        int steps = std::max(1, int(std::ceil(perSegment / kMoveStep)));
        for (size_t i = 1; i < points.size(); ++i) {
            Point a = points[i - 1], b = points[i];
            for (int s = 1; s <= steps; ++s) {
                wait(perSegment / steps);
                // `s` starts at 1 because the segment's start was already sent, and the final
                // fraction is 1, so the finger reaches each listed point.
                double f = double(s) / steps;
                touchMove(window, t, {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
            }
        }
    }
    touchUp(window, t);
    return true;
}

bool TouchSimulator::swipe(const std::shared_ptr<Window>& window, Point point, SwipeDirection direction) {
    Point end = point;
    switch (direction) {
        case SwipeDirectionRight: end.x += 100; break;
        case SwipeDirectionLeft: end.x -= 100; break;
        case SwipeDirectionUp: end.y -= 100; break;
        case SwipeDirectionDown: end.y += 100; break;
    }
    // 100 points in 0.15 s is well beyond SwipeGestureRecognizer's 50-point minimum and inside its
    // 0.5 s limit, with no sideways drift.
    return drag(window, {point, end}, 0.15);
}

bool TouchSimulator::swipe(const std::shared_ptr<View>& view, SwipeDirection direction) {
    std::shared_ptr<Window> w;
    Point p;
    return locate(view, w, p) && swipe(w, p, direction);
}

}  // namespace ui
