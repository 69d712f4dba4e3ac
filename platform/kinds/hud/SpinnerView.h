#pragma once

#include <memory>

#include "platform/ui/view/View.h"

namespace fnd {
class Timer;
}

namespace kinds {

// Twelve fading spokes turning once a second. The turn is taken from the main clock when
// painting; a timer asks for repaints only while the spinner animates inside a window.
class SpinnerView : public ui::View {
public:
    explicit SpinnerView(ui::Rect frame = ui::Rect(0, 0, 37, 37), ui::Color color = ui::Color::whiteColor());
    ~SpinnerView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    ui::Color color() const { return color_; }
    void setColor(ui::Color c);

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }
    void didMoveToWindow() override;

private:
    void updateTicks();

    ui::Color color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    double start_ = 0;
    std::shared_ptr<fnd::Timer> ticks_;
};

}  // namespace kinds
