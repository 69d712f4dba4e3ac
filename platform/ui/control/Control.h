/*
 * Base for controls such as Switch and SegmentedControl: it holds the enabled, selected,
 * highlighted and tracking flags and one table of actions. Each way of registering a handler ends
 * in that table, which splits an event mask into one entry per event bit, so counting and removing
 * work per event. Subclasses hook in through didTapInside, change their value there, and then call
 * sendActionsForControlEvents to tell the targets.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/control/ControlEvent.h"
#include "platform/ui/control/TargetActions.h"
#include "platform/ui/view/View.h"

namespace ui {

// A view that turns touches into actions sent to targets, per event.
class Control : public View {
public:
    using Action = TargetActions<Control>::Action;

    explicit Control(Rect frame = {});

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    ControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    bool isControl() const override { return true; }

    // Adding the same (target, action, event) again keeps one registration.
    void addTarget(const std::weak_ptr<void>& target, const std::string& action, Action fn, ControlEvent events) {
        actions_.add(target, action, std::move(fn), events);
    }
    // For handlers that want the concrete sender type S. The table passes senders as Control, so
    // the lambda casts at call time, and a sender that is not an S is skipped without a call.
    template <class T, class S>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(const std::shared_ptr<S>&), ControlEvent events) {
        // Captured weakly, so a registration does not keep its target alive.
        std::weak_ptr<T> weak = target;
        actions_.add(std::weak_ptr<void>(target), TargetActions<Control>::keyOf(method),
                     [weak, method](const std::shared_ptr<Control>& sender) {
                         auto t = weak.lock();
                         auto s = std::dynamic_pointer_cast<S>(sender);
                         if (t && s) ((*t).*method)(s);
                     },
                     events);
    }
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent events) {
        actions_.add(target, method, events);
    }
    // Without a target: the action name is the identity.
    void addAction(const std::string& action, Action fn, ControlEvent events) {
        actions_.add(std::weak_ptr<void>(), action, std::move(fn), events);
    }
    // Works per event bit: after adding for TouchDown | TouchUpInside, removing TouchDown leaves
    // the TouchUpInside entry. A null target matches every target and an empty action every
    // action.
    void removeTarget(const void* target, const std::string& action, ControlEvent events) {
        actions_.remove(target, action, events);
    }
    template <class T, class M>
    void removeTarget(const std::shared_ptr<T>& target, M method, ControlEvent events) {
        actions_.remove(target.get(), TargetActions<Control>::keyOf(method), events);
    }
    // Also drops the entries made by addAction, which have no target.
    void removeAllTargets() { actions_ = {}; }
    // Counts entries, not calls to addTarget: one action added for TouchDown | TouchUpInside
    // counts as 2.
    size_t targetActionCount(ControlEvent events = ControlEvent::AllEvents) const { return actions_.count(events); }
    // Here null matches just the entries stored without a target, unlike in removeTarget.
    std::vector<std::string> actionsForTarget(const void* target, ControlEvent event) const {
        return actions_.actionsFor(target, event);
    }
    void sendActionsForControlEvents(ControlEvent events);

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;

    // Beyond the bounds, how far a dragged finger still counts as inside.
    static constexpr double kTouchSlop = 70;

protected:
    // Subclasses react to a finished tap inside (a switch flips, a segment is chosen).
    virtual void didTapInside(Point /*location*/) {}
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    bool isInsideForTracking(Point p) const;

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    TargetActions<Control> actions_;
};

using ControlPtr = std::shared_ptr<Control>;

}  // namespace ui
