/*
 * Draws one dot per page in a centred row and keeps the current page within the page count.
 */
#include "platform/ui/control/PageControl.h"

#include "platform/ui/graphics/GraphicsContext.h"

namespace ui {

PageControl::PageControl(Rect frame) : Control(frame) { setUserInteractionEnabled(false); }

void PageControl::setNumberOfPages(long n) {
    pages_ = std::max(0L, n);
    // With no pages the upper bound is held at 0, so clamp gets a valid range.
    current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
    updateHidden();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(long p) {
    current_ = std::clamp(p, 0L, std::max(0L, pages_ - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool h) {
    hidesForSingle_ = h;
    updateHidden();
}

void PageControl::updateHidden() {
    bool hide = hidesForSingle_ && pages_ <= 1;
    // Calls setHidden just on a change, so repeating a count leaves visibility set elsewhere
    // alone.
    if (hide != hiddenBySinglePage_) {
        hiddenBySinglePage_ = hide;
        setHidden(hide);
    }
}

void PageControl::drawRect(GraphicsContext& c, Rect) {
    Rect b = bounds();
    // Each dot is 7 wide with a gap of 9, and the last has no gap: 3 pages give 48 - 9 = 39.
    double total = pages_ * 16.0 - 9;
    double x = b.midX() - total / 2;
    for (long i = 0; i < pages_; ++i) {
        c.setFillColor(i == current_ ? currentDot_ : dot_);
        c.fillEllipse(Rect(x + i * 16.0, b.midY() - 3.5, 7, 7));
    }
}

}  // namespace ui
