/*
 * Draws a pill with a round knob and flips its value on a tap; setOn changes it without sending
 * ValueChanged.
 */
#include "platform/ui/control/Switch.h"

#include "platform/ui/graphics/GraphicsContext.h"

namespace ui {

// Takes just the origin; the size is fixed at 51 by 31.
Switch::Switch(Rect frame) : Control(Rect(frame.x(), frame.y(), 51, 31)) {}

void Switch::setOn(bool on, bool) {
    on_ = on;
    setNeedsDisplay();
}

void Switch::didTapInside(Point) {
    on_ = !on_;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::drawRect(GraphicsContext& c, Rect) {
    Rect b = bounds();
    c.setFillColor(on_ ? onTint_ : Color::white(0.9));
    c.fillPath(BezierPath::roundedRect(b, b.height() / 2));
    double d = b.height() - 4;
    c.setFillColor(Color::whiteColor());
    // At 51 by 31 the knob is 27 across, at x = 22 when on and 2 when off.
    c.fillEllipse(Rect(on_ ? b.maxX() - d - 2 : 2, 2, d, d));
}

}  // namespace ui
