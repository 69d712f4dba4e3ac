#pragma once

#include <memory>
#include <vector>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from touch-down to lift-off.
class Touch {
public:
    TouchPhase phase() const { return phase_; }
    // The view the touch started in (hit test at touch-down).
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    // Location in a view's coordinates; an empty view means the window.
    Point locationInView(const std::shared_ptr<View>& view) const;
    Point previousLocationInView(const std::shared_ptr<View>& view) const;
    Point locationInWindow() const { return location_; }
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // Set by whoever produces touches (the simulator, the window system).
    void setPhase(TouchPhase p) { phase_ = p; }
    void setLocationInWindow(Point p) {
        previous_ = location_;
        location_ = p;
    }
    void setTapCount(int n) { tapCount_ = n; }
    void setTimestamp(double t) { timestamp_ = t; }
    void setWindow(const std::shared_ptr<Window>& w) { window_ = w; }

private:
    friend class Window;
    friend class TouchDispatch;
    friend class GestureRecognizer;
    TouchPhase phase_ = TouchPhase::Began;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
    Point location_;
    Point previous_;
    int tapCount_ = 1;
    double timestamp_ = 0;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    bool deliveredToView_ = true;   // false once a recogniser cancelled it for the view
    bool endDeferred_ = false;      // the view's touchesEnded waits for a recogniser
};

using TouchPtr = std::shared_ptr<Touch>;

}  // namespace ui
