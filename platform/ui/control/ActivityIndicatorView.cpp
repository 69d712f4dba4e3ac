/*
 * Draws a twelve-spoke spinner that a repeating timer turns one step at a time. The timer also
 * serves as the animating flag: starting creates it, and stopping invalidates and drops it. phase_
 * survives a stop, so the next start goes on from the same spoke.
 */
#include "platform/ui/control/ActivityIndicatorView.h"

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(Style style) : View(Rect(0, 0, 20, 20)), style_(style) {
    setStyle(style);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::setStyle(Style s) {
    style_ = s;
    color_ = s == Style::Gray ? Color::gray() : Color::whiteColor();
    Point c = center();
    double size = s == Style::WhiteLarge ? 37 : 20;
    // Resizes about the old centre: a spinner centred at (50, 50) that becomes WhiteLarge gets its
    // origin at (31.5, 31.5).
    setFrame(Rect(c.x - size / 2, c.y - size / 2, size, size));
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    if (!isAnimating()) setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
    setHidden(false);
    if (timer_) return;
    // The timer holds the view weakly, so a running spinner can still be destroyed.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(1.0 / 12, true, [weak] {
        if (auto v = std::static_pointer_cast<ActivityIndicatorView>(weak.lock())) {
            v->phase_ = (v->phase_ + 1) % 12;
            v->setNeedsDisplay();
        }
    });
}

void ActivityIndicatorView::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::drawRect(GraphicsContext& c, Rect) {
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    c.setLineCap(LineCap::Round);
    c.setLineWidth(r / 5);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6 - M_PI / 2;
        // Steps since the spoke was brightest: at phase 2, spoke 2 has age 0 and full alpha, while
        // spoke 3 has age 11 and about a fifth of it.
        int age = (phase_ - i + 12) % 12;
        c.setStrokeColor(color_.withAlpha(color_.a * (1 - age / 14.0)));
        c.strokeLine({b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5},
                     {b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9});
    }
}

}  // namespace ui
