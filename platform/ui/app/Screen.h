#pragma once

#include <memory>

#include "platform/ui/geometry/Geometry.h"

namespace ui {

// The device screen: 320 × 568 points at scale 2 unless a test sets another size.
class Screen {
public:
    static std::shared_ptr<Screen> mainScreen();

    Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
    Size size() const { return size_; }
    void setSize(Size s) { size_ = s; }
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    double statusBarHeight() const { return statusBarHeight_; }
    void setStatusBarHeight(double h) { statusBarHeight_ = h; }
    // The bounds without the status bar strip.
    Rect applicationFrame() const {
        return Rect(0, statusBarHeight_, size_.width, size_.height - statusBarHeight_);
    }

private:
    Size size_{320, 568};
    double scale_ = 2;
    double statusBarHeight_ = 20;
};

}  // namespace ui
