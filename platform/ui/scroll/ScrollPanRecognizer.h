#pragma once

#include <deque>
#include <memory>

#include "platform/ui/touch/GestureRecognizer.h"

namespace ui {

class ScrollView;

// Turns a finger moving over a scroll view (or anything inside it) into a drag of the content.
class ScrollPanRecognizer : public GestureRecognizer {
public:
    explicit ScrollPanRecognizer(std::weak_ptr<ScrollView> scrollView) : scrollView_(std::move(scrollView)) {}

    // Movement before a drag starts (so taps on content stay taps).
    static constexpr double kHysteresis = 10;

    Point translation() const { return translation_; }
    Point velocity() const;

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;
    void touchesCancelled(const TouchList& touches, const Event& event) override;

protected:
    void reset() override;

private:
    struct Sample {
        Point p;
        double t;
    };
    std::weak_ptr<ScrollView> scrollView_;
    Point start_;
    Point translation_;
    bool swiping_ = false;
    std::deque<Sample> samples_;
};

}  // namespace ui
