/*
 * Holds a page count, a current page and two dot colours for a display-only control. Setters that
 * change what is drawn request a redraw, and those that affect single-page hiding go through
 * updateHidden.
 */
#pragma once

#include "platform/ui/control/Control.h"

namespace ui {

// Dots for the pages of a pager; it shows, but takes no touches, and hides for a single page
// when asked to.
class PageControl : public Control {
public:
    explicit PageControl(Rect frame = {});

    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long n);
    long currentPage() const { return current_; }
    void setCurrentPage(long p);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool h);
    Color pageIndicatorTintColor() const { return dot_; }
    void setPageIndicatorTintColor(Color c) { dot_ = c; setNeedsDisplay(); }
    Color currentPageIndicatorTintColor() const { return currentDot_; }
    void setCurrentPageIndicatorTintColor(Color c) { currentDot_ = c; setNeedsDisplay(); }
    // One 16-wide step per page, so 3 pages need 48 by 37.
    Size sizeForNumberOfPages(long n) const { return {n * 16.0, 37}; }

    std::shared_ptr<View> hitTest(Point, const Event*) override { return nullptr; }
    void drawRect(GraphicsContext& context, Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    void updateHidden();
    // current_ stays in 0 to pages_ - 1, or 0 when there are no pages.
    long pages_ = 0, current_ = 0;
    bool hidesForSingle_ = false;
    // The last hiding applied by updateHidden, kept to detect a change.
    bool hiddenBySinglePage_ = false;
    Color dot_ = Color::white(1, 0.3);
    Color currentDot_ = Color::whiteColor();
};

}  // namespace ui
