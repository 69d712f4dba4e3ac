#pragma once

#include <memory>

#include "platform/ui/layer/BasicAnimation.h"
#include "platform/ui/view/View.h"

// The red arc of the refresh header: it grows with the pull and spins while refreshing.
class XHRefreshCircleView : public ui::View {
public:
    explicit XHRefreshCircleView(ui::Rect frame = {});

    double heightBeginToRefresh = 50;
    double offsetY = 0;  // how far the arc is drawn
    bool isRefreshViewOnTableView = false;

    // A quarter turn every 0.25 s, for ever.
    static std::shared_ptr<ui::BasicAnimation> repeatRotateAnimation();

    // The arc's sweep in radians for the current offset: up to 1.9π, so the ring never closes.
    double sweep() const;
    double startAngle() const;
    static ui::Color strokeColor() { return ui::Color::rgb(173, 53, 60); }

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }
};
