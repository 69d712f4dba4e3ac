#pragma once

#include <cstdint>

#include "platform/ui/touch/GestureRecognizer.h"

namespace ui {

// Recognises `numberOfTapsRequired` quick taps with `numberOfTouchesRequired` fingers. Between
// taps it waits at most kTapInterval; a finger that wanders more than kAllowableMovement fails it.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10;

    using GestureRecognizer::GestureRecognizer;

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

    // A plain single tap leaves controls to handle their own taps.
    bool ignoresTouchesOnControls() const override { return tapsRequired_ == 1 && touchesRequired_ == 1; }

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;

protected:
    void reset() override;

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int tapsSeen_ = 0;
    size_t maxTouches_ = 0;
    Point start_;
};

}  // namespace ui
