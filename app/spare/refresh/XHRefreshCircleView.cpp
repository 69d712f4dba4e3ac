/*
 * Draws the header's arc from offsetY and supplies the endless turn that the refresh control puts
 * on its layer. A new offsetY shows only after setNeedsDisplay, since drawRect reads it at drawing
 * time.
 */
#include "app/spare/refresh/XHRefreshCircleView.h"

#include <cfloat>
#include <cmath>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"

XHRefreshCircleView::XHRefreshCircleView(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::Color::clear()); }

std::shared_ptr<ui::BasicAnimation> XHRefreshCircleView::repeatRotateAnimation() {
    auto rotate = ui::BasicAnimation::withKeyPath("transform.rotation.z");
    rotate->setDuration(0.25);
    // Each repeat starts where the last one ended; without this the arc would jump back after
    // every quarter turn.
    rotate->setCumulative(true);
    rotate->setToValue(static_cast<float>(M_PI / 2));
    rotate->setRepeatCount(FLT_MAX);
    rotate->setTimingCurve(ui::AnimationCurve::Linear);
    rotate->setFillMode(ui::FillMode::Forwards);
    rotate->setRemovedOnCompletion(false);
    return rotate;
}

// An offset of 20 against a height of 40 gives 0.95π, half the full arc. Nothing is capped here:
// the caller keeps the offset within the height.
double XHRefreshCircleView::sweep() const { return std::fabs(offsetY) / heightBeginToRefresh * M_PI * 1.9; }

double XHRefreshCircleView::startAngle() const { return isRefreshViewOnTableView ? M_PI * 3 / 2 : M_PI / 2; }

void XHRefreshCircleView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect f = frame();
    double start = startAngle();
    // increasing angles: clockwise on screen
    auto arc = ui::BezierPath::arc({f.width() / 2, f.height() / 2}, 9, start, start + sweep(), true);
    context.setStrokeColor(strokeColor());
    context.setLineWidth(1);
    context.strokePath(arc);
}
