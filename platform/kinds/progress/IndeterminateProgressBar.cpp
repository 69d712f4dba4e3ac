#include "platform/kinds/progress/IndeterminateProgressBar.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/view/Window.h"

namespace kinds {

IndeterminateProgressBar::IndeterminateProgressBar(ui::Rect frame) : ui::View(frame) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    setHidden(true);
}

IndeterminateProgressBar::~IndeterminateProgressBar() {
    if (ticks_) ticks_->invalidate();
}

void IndeterminateProgressBar::setProgressTintColor(ui::Color c) {
    tint_ = c;
    setNeedsDisplay();
}

void IndeterminateProgressBar::startAnimating() {
    if (animating_) return;
    animating_ = true;
    start_ = fnd::Clock::shared().monotonic();
    setHidden(false);
    updateTicks();
    setNeedsDisplay();
}

void IndeterminateProgressBar::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    setHidden(true);
    updateTicks();
    setNeedsDisplay();
}

void IndeterminateProgressBar::didMoveToWindow() { updateTicks(); }

void IndeterminateProgressBar::updateTicks() {
    bool want = animating_ && window();
    if (want && !ticks_) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        ticks_ = fnd::Timer::scheduled(1.0 / 30, true, [weak] {
            if (auto v = weak.lock()) v->setNeedsDisplay();
        });
    } else if (!want && ticks_) {
        ticks_->invalidate();
        ticks_.reset();
    }
}

ui::Rect IndeterminateProgressBar::segmentRect() const {
    if (!animating_) return {};
    ui::Rect b = bounds();
    double elapsed = fnd::Clock::shared().monotonic() - start_;
    double phase = std::fmod(elapsed, kSweepDuration) / kSweepDuration;
    double segment = b.width() * kSegmentFraction;
    // The segment enters from the left edge and leaves past the right one.
    double x = -segment + phase * (b.width() + segment);
    return ui::Rect(x, 0, segment, b.height()).intersection(b);
}

void IndeterminateProgressBar::drawRect(ui::GraphicsContext& context, ui::Rect) {
    if (!animating_) return;
    context.setFillColor(tint_.withAlpha(tint_.a * 0.2));
    context.fillRect(bounds());
    ui::Rect segment = segmentRect();
    if (segment.isEmpty()) return;
    context.setFillColor(tint_);
    context.fillRect(segment);
}

}  // namespace kinds
