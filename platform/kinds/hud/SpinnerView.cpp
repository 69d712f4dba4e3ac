#include "platform/kinds/hud/SpinnerView.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/view/Window.h"

namespace kinds {

namespace {
constexpr int kSpokes = 12;
}

SpinnerView::SpinnerView(ui::Rect frame, ui::Color color) : ui::View(frame), color_(color) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
}

SpinnerView::~SpinnerView() {
    if (ticks_) ticks_->invalidate();
}

void SpinnerView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    start_ = fnd::Clock::shared().monotonic();
    setHidden(false);
    updateTicks();
    setNeedsDisplay();
}

void SpinnerView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    updateTicks();
    setNeedsDisplay();
}

void SpinnerView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    if (!animating_) setHidden(h);
}

void SpinnerView::setColor(ui::Color c) {
    color_ = c;
    setNeedsDisplay();
}

void SpinnerView::didMoveToWindow() { updateTicks(); }

void SpinnerView::updateTicks() {
    bool want = animating_ && window();
    if (want && !ticks_) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        ticks_ = fnd::Timer::scheduled(1.0 / kSpokes, true, [weak] {
            if (auto v = weak.lock()) v->setNeedsDisplay();
        });
    } else if (!want && ticks_) {
        ticks_->invalidate();
        ticks_.reset();
    }
}

void SpinnerView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect b = bounds();
    double radius = std::min(b.width(), b.height()) / 2;
    if (radius <= 0) return;
    int lead = 0;
    if (animating_) {
        double turns = fnd::Clock::shared().monotonic() - start_;
        lead = static_cast<int>(std::floor((turns - std::floor(turns)) * kSpokes)) % kSpokes;
    }
    double width = std::max(1.5, radius * 0.18);
    for (int i = 0; i < kSpokes; ++i) {
        double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        int age = (lead - i + kSpokes) % kSpokes;
        double alpha = animating_ ? 1.0 - 0.75 * age / (kSpokes - 1) : 0.5;
        ui::BezierPath spoke;
        spoke.moveTo({b.midX() + std::cos(angle) * radius * 0.45, b.midY() + std::sin(angle) * radius * 0.45});
        spoke.lineTo({b.midX() + std::cos(angle) * radius * 0.95, b.midY() + std::sin(angle) * radius * 0.95});
        spoke.setLineWidth(width);
        spoke.setLineCap(ui::LineCap::Round);
        context.setStrokeColor(color_.withAlpha(color_.a * alpha));
        context.strokePath(spoke);
    }
}

}  // namespace kinds
