/*
 * Draws a segment whose position is worked out from the ticker's elapsed time at each draw, so no
 * position is stored between frames. The ticker's running state is the one switch: start and stop
 * change it first and the visibility after it, and the drawing code reads it.
 */
#include "platform/kinds/progress/IndeterminateProgressBar.h"

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"

namespace kinds {

IndeterminateProgressBar::IndeterminateProgressBar(ui::Rect frame) : ui::View(frame) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    setHidden(true);
}

IndeterminateProgressBar::~IndeterminateProgressBar() = default;

void IndeterminateProgressBar::setProgressTintColor(ui::Color c) {
    tint_ = c;
    setNeedsDisplay();
}

void IndeterminateProgressBar::startAnimating() {
    if (!ticker_.start()) return;
    setHidden(false);
    // Comes after setHidden, so the ticker is handed the view with its new visibility.
    ticker_.update(*this);
    setNeedsDisplay();
}

void IndeterminateProgressBar::stopAnimating() {
    if (!ticker_.stop()) return;
    setHidden(true);
    ticker_.update(*this);
    setNeedsDisplay();
}

void IndeterminateProgressBar::didMoveToWindow() { ticker_.update(*this); }

ui::Rect IndeterminateProgressBar::segmentRect() const {
    if (!ticker_.isRunning()) return {};
    ui::Rect b = bounds();
    double elapsed = ticker_.elapsed();
    // At 1.5 s the remainder is 0.3 s and the phase 0.25. In a bar 100 wide the segment is 30 wide
    // and starts at -30 + 0.25 * 130 = 2.5.
    double phase = std::fmod(elapsed, kSweepDuration) / kSweepDuration;
    double segment = b.width() * kSegmentFraction;
    // The segment enters from the left edge and leaves past the right one.
    double x = -segment + phase * (b.width() + segment);
    // Clipping cuts the parts beyond either edge. At phase 0 the segment lies wholly left of the
    // bar and the result is empty.
    return ui::Rect(x, 0, segment, b.height()).intersection(b);
}

void IndeterminateProgressBar::drawRect(ui::GraphicsContext& context, ui::Rect) {
    if (!ticker_.isRunning()) return;
    context.setFillColor(tint_.withAlpha(tint_.a * 0.2));
    context.fillRect(bounds());
    ui::Rect segment = segmentRect();
    if (segment.isEmpty()) return;
    context.setFillColor(tint_);
    context.fillRect(segment);
}

}  // namespace kinds
