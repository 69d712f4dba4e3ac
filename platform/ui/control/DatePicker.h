#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/control/Control.h"

namespace ui {

// Picks a date, a time or both; a change by the user (or the test helper) sends value-changed.
class DatePicker : public Control {
public:
    enum class Mode { Time, Date, DateAndTime };

    explicit DatePicker(Rect frame = {});

    Mode datePickerMode() const { return mode_; }
    void setDatePickerMode(Mode m) { mode_ = m; setNeedsDisplay(); }
    fnd::Date date() const { return date_; }
    // Set by code: no value-changed.
    void setDate(fnd::Date d, bool animated = false);
    std::optional<fnd::Date> minimumDate() const { return min_; }
    void setMinimumDate(std::optional<fnd::Date> d) { min_ = d; }
    std::optional<fnd::Date> maximumDate() const { return max_; }
    void setMaximumDate(std::optional<fnd::Date> d) { max_ = d; }
    // The wheels turned to a date (clamped to the limits), as the user would.
    void pickDate(fnd::Date d);

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    fnd::Date clamp(fnd::Date d) const;
    Mode mode_ = Mode::DateAndTime;
    fnd::Date date_;
    std::optional<fnd::Date> min_, max_;
};

}  // namespace ui
