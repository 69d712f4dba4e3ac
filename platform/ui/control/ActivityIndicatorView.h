#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/view/View.h"

namespace ui {

// A spinner: grey or white, turning while animating and hidden when stopped (by default).
class ActivityIndicatorView : public View {
public:
    enum class Style { WhiteLarge, White, Gray };

    explicit ActivityIndicatorView(Style style = Style::White);
    ~ActivityIndicatorView() override;

    Style style() const { return style_; }
    void setStyle(Style s);
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; setNeedsDisplay(); }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    // The spoke drawn brightest (turns twelve steps a second).
    int phase() const { return phase_; }

    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    Style style_;
    Color color_;
    bool hidesWhenStopped_ = true;
    std::shared_ptr<fnd::Timer> timer_;
    int phase_ = 0;
};

}  // namespace ui
