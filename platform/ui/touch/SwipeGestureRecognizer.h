#pragma once

#include <cstdint>

#include "platform/ui/touch/GestureRecognizer.h"

namespace ui {

enum SwipeDirection : uint32_t {
    SwipeDirectionRight = 1u << 0,
    SwipeDirectionLeft = 1u << 1,
    SwipeDirectionUp = 1u << 2,
    SwipeDirectionDown = 1u << 3,
};

// A quick stroke in one of the allowed directions: at least kMinimumDistance points along it
// within kMaximumDuration, without drifting sideways more than half the distance.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

    using GestureRecognizer::GestureRecognizer;

    uint32_t direction() const { return direction_; }
    void setDirection(uint32_t d) { direction_ = d; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;

protected:
    void reset() override;

private:
    void evaluate(bool ending);

    uint32_t direction_ = SwipeDirectionRight;
    int touchesRequired_ = 1;
    Point start_;
    double startTime_ = 0;
};

}  // namespace ui
