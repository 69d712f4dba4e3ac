/*
 * Keeps a date within optional limits and draws it as one line of text on a light band. Both
 * setDate and pickDate clamp, store and redraw, but pickDate alone sends ValueChanged, and only
 * when the clamped date differs.
 */
#include "platform/ui/control/DatePicker.h"


#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"

namespace ui {

// The height is fixed at 216; a width of zero or less becomes 320.
DatePicker::DatePicker(Rect frame) : Control(Rect(frame.x(), frame.y(), frame.width() > 0 ? frame.width() : 320, 216)) {
    date_ = fnd::Date{fnd::Clock::shared().now()};
    setBackgroundColor(Color::whiteColor());
}

// The maximum is applied last, so it wins if the limits cross.
fnd::Date DatePicker::clamp(fnd::Date d) const {
    if (min_ && d < *min_) d = *min_;
    if (max_ && d > *max_) d = *max_;
    return d;
}

void DatePicker::setDate(fnd::Date d, bool) {
    date_ = clamp(d);
    setNeedsDisplay();
}

void DatePicker::pickDate(fnd::Date d) {
    auto next = clamp(d);
    // Compared after clamping, so picking past a limit already reached sends nothing.
    if (next == date_) return;
    date_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::drawRect(GraphicsContext& c, Rect) {
    // In the device's zone, like every other date the user sees.
    const char* pattern = mode_ == Mode::Time ? "HH:mm" : mode_ == Mode::Date ? "yyyy年MM月dd日" : "yyyy年MM月dd日 HH:mm";
    std::string text = fnd::DateFormatter(pattern).string(date_);
    Rect b = bounds();
    auto font = Font::systemFont(21);
    c.setFillColor(Color::white(0.9));
    c.fillRect(Rect(0, b.midY() - 18, b.width(), 36));
    c.drawText(text, Rect(0, b.midY() - font.lineHeight() / 2, b.width(), font.lineHeight()), font, Color::black(),
               TextAlignment::Center, LineBreakMode::Clip, 1);
}

}  // namespace ui
