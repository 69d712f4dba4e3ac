#pragma once

#include "platform/ui/scroll/CollectionViewFlowLayout.h"

// The emotion grid's layout: columns of 35-point emotions scrolling sideways, 15 points in
// from either side of a section.
struct XHEmotionCollectionViewFlowLayout : ui::CollectionViewFlowLayout {
    static constexpr double kItemSide = 35;

    XHEmotionCollectionViewFlowLayout();

    // This layout fitted to pages of `columns` × `rows` emotions in a grid of `gridSize`, one
    // section a page: the columns are spread between the section's side insets and the rows
    // over the height under the top inset, so a full page is exactly the grid's width.
    static ui::CollectionViewFlowLayout pagedLayout(ui::Size gridSize, long rows, long columns);
    // The insets of a page of `layout` that holds `count` emotions: a page with empty columns
    // widens its right inset by them, so the next page, and the content, start on a whole page.
    static ui::EdgeInsets pageInset(const ui::CollectionViewFlowLayout& layout, long rows, long columns, long count);
};
