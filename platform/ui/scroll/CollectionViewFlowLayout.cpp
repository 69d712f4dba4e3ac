/*
 * Computes item frames and the total content size from plain numbers, without touching a view or
 * keeping state between calls. For each section it collects the item sizes, packs them greedily
 * into lines, then places each line and moves a cursor across the lines. That cursor runs on
 * through all sections and ends as the content's length in the scroll direction.
 */
#include "platform/ui/scroll/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

CollectionViewFlowLayout::Result CollectionViewFlowLayout::layout(Size bounds, const std::vector<long>& itemCounts,
                                                                  const std::function<Size(IndexPath)>& sizeFor,
                                                                  const std::function<EdgeInsets(long)>& insetFor) const {
    // Work in (along the line, across lines) coordinates, then map back.
    bool vertical = scrollDirection == ScrollDirection::Vertical;
    auto along = [&](Size s) { return vertical ? s.width : s.height; };
    auto across = [&](Size s) { return vertical ? s.height : s.width; };
    Result result;
    double cursor = 0;  // across lines
    for (size_t s = 0; s < itemCounts.size(); ++s) {
        const EdgeInsets inset = insetFor ? insetFor(static_cast<long>(s)) : sectionInset;
        double lineLength = vertical ? bounds.width - inset.left - inset.right : bounds.height - inset.top - inset.bottom;
        double lineStart = vertical ? inset.left : inset.top;
        cursor += vertical ? inset.top : inset.left;
        std::vector<Rect> frames;
        std::vector<Size> sizes;
        for (long i = 0; i < itemCounts[s]; ++i)
            sizes.push_back(sizeFor ? sizeFor(IndexPath{static_cast<long>(s), i}) : itemSize);
        size_t i = 0;
        bool any = false;
        while (i < sizes.size()) {
            // Fill one line.
            size_t first = i;
            // The first item is taken without a width check, so an item longer than the line gets
            // a line of its own and the loop always advances.
            double used = along(sizes[i]);
            double thickness = across(sizes[i]);
            ++i;
            // With a 320 line, 100-wide items and spacing 10, the sums are 100, 210 and 320, so
            // three fit. The small tolerance keeps rounding errors from pushing an exact fit to
            // the next line.
            while (i < sizes.size() && used + minimumInteritemSpacing + along(sizes[i]) <= lineLength + 1e-9) {
                used += minimumInteritemSpacing + along(sizes[i]);
                thickness = std::max(thickness, across(sizes[i]));
                ++i;
            }
            size_t n = i - first;
            bool last = i >= sizes.size();
            double gap = minimumInteritemSpacing;
            // Shares the leftover among the gaps. Three 90-wide items with spacing 10 use 290 of
            // 320, so each gap becomes 10 + 30 / 2 = 25 and the last item ends at 320. The n > 1
            // test avoids dividing by zero.
            if (!last && n > 1) gap = minimumInteritemSpacing + (lineLength - used) / (n - 1);
            double pos = lineStart;
            for (size_t k = first; k < i; ++k) {
                Size sz = sizes[k];
                // Centres an item in its line: a 40-high item in a 60-high line starts 10 below
                // the cursor.
                double off = cursor + (thickness - across(sz)) / 2;
                frames.push_back(vertical ? Rect(pos, off, sz.width, sz.height) : Rect(off, pos, sz.width, sz.height));
                pos += along(sz) + gap;
            }
            cursor += thickness + (last ? 0 : minimumLineSpacing);
            any = true;
        }
        (void)any;
        cursor += vertical ? inset.bottom : inset.right;
        // An empty section still adds an empty list, which keeps the outer index equal to the
        // section number; its insets still count towards the content size.
        result.frames.push_back(std::move(frames));
    }
    result.contentSize = vertical ? Size{bounds.width, cursor} : Size{cursor, bounds.height};
    return result;
}

}  // namespace ui
