/*
 * Turns a touch sequence into control events and keeps the enabled, selected and highlighted flags
 * that make up the control's state. touchesBegan starts tracking, and the move, end and cancel
 * handlers do nothing without it. While tracking, touchInside_ remembers the last side of the
 * touch area, so crossing its edge can be told from moving within it. The flag setters call
 * stateDidChange only on a real change.
 */
#include "platform/ui/control/Control.h"

#include "platform/ui/touch/Event.h"
#include "platform/ui/touch/Touch.h"

namespace ui {

Control::Control(Rect frame) : View(frame) {}

void Control::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Cleared directly rather than through setHighlighted, so stateDidChange runs once for both
    // changes.
    if (!e) highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool s) {
    if (selected_ == s) return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    if (highlighted_ == h) return;
    highlighted_ = h;
    stateDidChange();
}

ControlState Control::state() const {
    // The flags combine as bits, so a disabled and selected control reports both.
    auto s = ControlState::Normal;
    if (highlighted_) s = s | ControlState::Highlighted;
    if (!enabled_) s = s | ControlState::Disabled;
    if (selected_) s = s | ControlState::Selected;
    return s;
}

void Control::sendActionsForControlEvents(ControlEvent events) {
    auto self = std::static_pointer_cast<Control>(shared_from_this());
    actions_.send(self, events);
}

bool Control::isInsideForTracking(Point p) const {
    // A negative inset grows the area by kTouchSlop on each side, so a finger may stray slightly
    // past the edge and still count as inside.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p);
}

void Control::touchesBegan(const TouchList& touches, const Event&) {
    if (!enabled_ || touches.empty()) return;
    // Holds the control alive until the handler returns, since an action may drop the last other
    // reference to it.
    auto keep = shared_from_this();
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchList& touches, const Event&) {
    if (!tracking_ || touches.empty()) return;
    auto keep = shared_from_this();
    bool inside = isInsideForTracking(touches.front()->locationInView(shared_from_this()));
    // Enter and exit are sent only on a crossing; the inside or outside drag event below follows
    // on every move.
    if (inside != touchInside_) {
        touchInside_ = inside;
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    }
    sendActionsForControlEvents(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::touchesEnded(const TouchList& touches, const Event&) {
    if (!tracking_) return;
    auto keep = shared_from_this();
    tracking_ = false;
    setHighlighted(false);
    Point p = touches.empty() ? Point{} : touches.front()->locationInView(shared_from_this());
    // An end without touches has no position and counts as outside.
    bool inside = !touches.empty() && isInsideForTracking(p);
    touchInside_ = false;
    if (inside) {
        // The subclass hook runs before the actions, so they see whatever it changed.
        didTapInside(p);
        sendActionsForControlEvents(ControlEvent::TouchUpInside);
    } else {
        sendActionsForControlEvents(ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const TouchList&, const Event&) {
    if (!tracking_) return;
    auto keep = shared_from_this();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

}  // namespace ui
