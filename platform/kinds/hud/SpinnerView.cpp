/*
 * Paints a ring of spokes whose brightest one moves round with the ticker's elapsed time. Starting
 * and stopping switch the ticker first, then the visibility, and then let the ticker look at the
 * view again, as a move to another window does. Painting keeps no step counter, so a late repaint
 * shows the right position.
 */
#include "platform/kinds/hud/SpinnerView.h"

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"

namespace kinds {

namespace {
constexpr int kSpokes = 12;
}

SpinnerView::SpinnerView(ui::Rect frame, ui::Color color) : ui::View(frame), color_(color), ticker_(1.0 / kSpokes) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(true);
}

SpinnerView::~SpinnerView() = default;

void SpinnerView::startAnimating() {
    if (!ticker_.start()) return;
    setHidden(false);
    ticker_.update(*this);
    setNeedsDisplay();
}

void SpinnerView::stopAnimating() {
    if (!ticker_.stop()) return;
    if (hidesWhenStopped_) setHidden(true);
    ticker_.update(*this);
    setNeedsDisplay();
}

void SpinnerView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    if (!ticker_.isRunning()) setHidden(h);
}

void SpinnerView::setColor(ui::Color c) {
    color_ = c;
    setNeedsDisplay();
}

void SpinnerView::didMoveToWindow() { ticker_.update(*this); }

void SpinnerView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    ui::Rect b = bounds();
    double radius = std::min(b.width(), b.height()) / 2;
    if (radius <= 0) return;
    int lead = 0;
    if (ticker_.isRunning()) {
        double turns = ticker_.elapsed();
        // The fraction of the current turn picks the leading spoke: 2.3 turns give floor(0.3 * 12)
        // = 3. The modulo keeps a product of 12 within 0 to 11.
        lead = static_cast<int>(std::floor((turns - std::floor(turns)) * kSpokes)) % kSpokes;
    }
    double width = std::max(1.5, radius * 0.18);
    for (int i = 0; i < kSpokes; ++i) {
        double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        int age = (lead - i + kSpokes) % kSpokes;
        // The leading spoke has age 0 and full alpha, the one just ahead of it age 11 and 0.25.
        // With lead 3, spoke 1 has age 2 and about 0.86.
        double alpha = ticker_.isRunning() ? 1.0 - 0.75 * age / (kSpokes - 1) : 0.5;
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
