/*
 * Declares a two-state control: the base's didTapInside hook flips the value and notifies the
 * targets, while setOn only stores it and redraws.
 */
#pragma once

#include "platform/ui/control/Control.h"

namespace ui {

// An on/off switch; a tap flips it and sends value-changed.
class Switch : public Control {
public:
    explicit Switch(Rect frame = {});

    bool isOn() const { return on_; }
    // animated has no effect; the new value shows at the next redraw.
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(Color c) { onTint_ = c; setNeedsDisplay(); }

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

protected:
    void didTapInside(Point location) override;

private:
    bool on_ = false;
    Color onTint_ = Color::rgb(76, 217, 100);
};

}  // namespace ui
