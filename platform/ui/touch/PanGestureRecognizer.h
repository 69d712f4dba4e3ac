#pragma once

#include <cstddef>
#include <limits>

#include "platform/ui/touch/GestureRecognizer.h"

namespace ui {

// Begins once the fingers moved kHysteresis points; the translation is measured from where
// they went down (or from the last setTranslation), in the given view's coordinates.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kHysteresis = 10;

    using GestureRecognizer::GestureRecognizer;

    size_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(size_t n) { minTouches_ = n < 1 ? 1 : n; }
    size_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n; }

    Point translationInView(const std::shared_ptr<View>& view) const;
    void setTranslation(Point translation, const std::shared_ptr<View>& view);
    // Points per second, from the latest movement.
    Point velocityInView(const std::shared_ptr<View>& view) const;

    void touchesBegan(const TouchList& touches, const Event& event) override;
    void touchesMoved(const TouchList& touches, const Event& event) override;
    void touchesEnded(const TouchList& touches, const Event& event) override;

protected:
    void reset() override;

private:
    Point current() const;

    size_t minTouches_ = 1;
    size_t maxTouches_ = std::numeric_limits<size_t>::max();
    Point origin_;     // window coordinates the translation is measured from
    Point last_;       // latest centroid
    Point previous_;   // the one before
    double lastTime_ = 0;
    double previousTime_ = 0;
};

}  // namespace ui
