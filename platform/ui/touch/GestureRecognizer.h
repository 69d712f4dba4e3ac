#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/touch/Event.h"
#include "platform/ui/touch/Touch.h"

namespace ui {

class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
constexpr GestureRecognizerState GestureRecognizerStateRecognized = GestureRecognizerState::Ended;

// Watches the touches of the view it is attached to (and of its subviews) and calls its
// actions when the gesture is seen. Touches reach recognisers before the hit view; once a
// recogniser recognises, the view's touches are cancelled (cancelsTouchesInView).
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action) { addTarget(std::move(action)); }
    virtual ~GestureRecognizer();

    void addTarget(Action action) { actions_.push_back({std::string(), std::move(action)}); }
    // A named target can be taken off again; adding the same name twice keeps one.
    void addTarget(const std::string& name, Action action);
    void removeTarget(const std::string& name);
    bool hasTarget(const std::string& name) const;
    GestureRecognizerState state() const { return state_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool d) { delaysTouchesEnded_ = d; }

    // The centroid of the touches, in a view's coordinates (empty view: window).
    virtual Point locationInView(const std::shared_ptr<View>& view) const;
    size_t numberOfTouches() const;
    Point locationOfTouch(size_t index, const std::shared_ptr<View>& view) const;

    // This recogniser waits until `other` failed; it fails if `other` recognises.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Delegate-style hooks; empty means yes (and no for simultaneous recognition).
    std::function<bool(GestureRecognizer&)> shouldBegin;
    std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;
    std::function<bool(GestureRecognizer&, GestureRecognizer&)> shouldRecognizeSimultaneously;

    // Controls beneath the recogniser's view keep their own taps from recognisers that say so.
    virtual bool ignoresTouchesOnControls() const { return false; }

    // Driven by the window's touch delivery.
    virtual void touchesBegan(const TouchList& touches, const Event& event);
    virtual void touchesMoved(const TouchList& touches, const Event& event);
    virtual void touchesEnded(const TouchList& touches, const Event& event);
    virtual void touchesCancelled(const TouchList& touches, const Event& event);

    // Internal to the touch delivery.
    void attachToView(const std::shared_ptr<View>& view) { view_ = view; }
    void trackTouch(const std::shared_ptr<Touch>& touch);
    bool hasActiveTouches() const;
    // True while the touch belongs to this recogniser's current attempt (not after a reset).
    bool isTracking(const Touch& touch) const;
    void resetIfDone();
    static void deliverDeferredEnds(const std::vector<std::shared_ptr<Touch>>& touches);

protected:
    // Subclasses move the state; this runs the actions and the side effects on other
    // recognisers and on the view's touches.
    void setState(GestureRecognizerState s);
    virtual void reset();
    // After `seconds`, a recogniser still in Possible moves to `to`. One deadline at a time:
    // a new one, cancelDeadline and reset drop the one before.
    void setDeadline(double seconds, GestureRecognizerState to);
    void cancelDeadline();
    const std::vector<std::shared_ptr<Touch>>& trackedTouches() const { return touches_; }
    std::vector<std::shared_ptr<Touch>> activeTouches() const;

private:
    void didRecognize();
    void didFail();
    bool canProceed() const;
    void fireActions();

    struct Target {
        std::string name;  // empty: anonymous, never removed
        Action action;
    };
    std::vector<Target> actions_;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    std::weak_ptr<View> view_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesEnded_ = true;
    std::vector<std::shared_ptr<Touch>> touches_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
    bool waiting_ = false;
    GestureRecognizerState waitingFor_ = GestureRecognizerState::Possible;
    uint64_t deadline_ = 0;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

}  // namespace ui
