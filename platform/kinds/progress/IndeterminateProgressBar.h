#pragma once

#include <memory>

#include "platform/kinds/animation/RedrawTicker.h"
#include "platform/ui/view/View.h"

namespace kinds {

// A thin bar whose bright segment sweeps left to right once every kSweepDuration while it
// animates. Stopped, it shows nothing. It follows its superview's width (flexible width,
// fixed top edge). Start and stop are not counted: one stop ends it however often it started.
class IndeterminateProgressBar : public ui::View {
public:
    static constexpr double kSweepDuration = 1.2;
    static constexpr double kSegmentFraction = 0.3;

    explicit IndeterminateProgressBar(ui::Rect frame = {});
    ~IndeterminateProgressBar() override;

    ui::Color progressTintColor() const { return tint_; }
    void setProgressTintColor(ui::Color c);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return ticker_.isRunning(); }

    // The bright segment now, in bounds coordinates (empty when stopped).
    ui::Rect segmentRect() const;

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }
    void didMoveToWindow() override;

private:
    ui::Color tint_ = ui::Color::rgb(0, 122, 255);
    RedrawTicker ticker_{1.0 / 30};
};

}  // namespace kinds
