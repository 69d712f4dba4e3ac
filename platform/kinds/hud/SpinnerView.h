#pragma once

#include <memory>

#include "platform/kinds/animation/RedrawTicker.h"
#include "platform/ui/view/View.h"

namespace kinds {

// Twelve fading spokes turning once a second. The turn is taken from the main clock when
// painting; a timer asks for repaints only while the spinner animates inside a window.
class SpinnerView : public ui::View {
public:
    explicit SpinnerView(ui::Rect frame = ui::Rect(0, 0, 37, 37), ui::Color color = ui::Color::whiteColor());
    ~SpinnerView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return ticker_.isRunning(); }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    ui::Color color() const { return color_; }
    void setColor(ui::Color c);

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }
    void didMoveToWindow() override;

private:
    ui::Color color_;
    bool hidesWhenStopped_ = true;
    RedrawTicker ticker_;
};

}  // namespace kinds
