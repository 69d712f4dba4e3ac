#include "platform/ui/control/DatePicker.h"

#include <ctime>

#include "platform/foundation/Clock.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"

namespace ui {

DatePicker::DatePicker(Rect frame) : Control(Rect(frame.x(), frame.y(), frame.width() > 0 ? frame.width() : 320, 216)) {
    date_ = fnd::Date{fnd::Clock::shared().now()};
    setBackgroundColor(Color::whiteColor());
}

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
    if (next == date_) return;
    date_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::drawRect(GraphicsContext& c, Rect) {
    std::time_t t = static_cast<std::time_t>(date_.seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    const char* format = mode_ == Mode::Time ? "%H:%M" : mode_ == Mode::Date ? "%Y年%m月%d日" : "%Y年%m月%d日 %H:%M";
    std::strftime(text, sizeof text, format, &tm);
    Rect b = bounds();
    auto font = Font::systemFont(21);
    c.setFillColor(Color::white(0.9));
    c.fillRect(Rect(0, b.midY() - 18, b.width(), 36));
    c.drawText(text, Rect(0, b.midY() - font.lineHeight() / 2, b.width(), font.lineHeight()), font, Color::black(),
               TextAlignment::Center, LineBreakMode::Clip, 1);
}

}  // namespace ui
