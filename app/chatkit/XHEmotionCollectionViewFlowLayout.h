#pragma once

#include "platform/ui/scroll/CollectionViewFlowLayout.h"

// The emotion grid's layout: columns of 35-point emotions scrolling sideways.
struct XHEmotionCollectionViewFlowLayout : ui::CollectionViewFlowLayout {
    static constexpr double kItemSide = 35;

    XHEmotionCollectionViewFlowLayout();

    // This layout fitted to whole pages of `columns` × `rows` emotions in a grid of
    // `gridSize` holding `count` emotions: the columns are spread evenly over each page (half
    // a gap at either edge) and the rows over the height under the top inset, so page p shows
    // exactly emotions p × rows × columns onwards, and the content ends on a whole page.
    static ui::CollectionViewFlowLayout pagedLayout(ui::Size gridSize, long rows, long columns, long count);
};
