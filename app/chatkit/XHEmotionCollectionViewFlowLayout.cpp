#include "app/chatkit/XHEmotionCollectionViewFlowLayout.h"

#include <algorithm>

XHEmotionCollectionViewFlowLayout::XHEmotionCollectionViewFlowLayout() {
    scrollDirection = ScrollDirection::Horizontal;
    itemSize = {kItemSide, kItemSide};
    minimumLineSpacing = 5;
    sectionInset = ui::EdgeInsets{15, 15, 0, 15};
}

ui::CollectionViewFlowLayout XHEmotionCollectionViewFlowLayout::pagedLayout(ui::Size gridSize, long rows, long columns) {
    ui::CollectionViewFlowLayout layout = XHEmotionCollectionViewFlowLayout();
    rows = std::max(1L, rows);
    columns = std::max(1L, columns);
    // A page's columns fill the width between the insets; the gap between them is what is left
    // (on a 320-point phone eight columns leave 10/7 points each).
    const double room = gridSize.width - layout.sectionInset.left - layout.sectionInset.right;
    layout.minimumLineSpacing =
        columns > 1 ? std::max(0.0, (room - static_cast<double>(columns) * kItemSide) / static_cast<double>(columns - 1)) : 0;
    // A full column fills the height under the top inset exactly, the last one alike.
    double free = gridSize.height - layout.sectionInset.top - layout.sectionInset.bottom - rows * kItemSide;
    // (a hair less, so rounding never pushes the last emotion of a column into the next one)
    layout.minimumInteritemSpacing = rows > 1 ? std::max(0.0, free / static_cast<double>(rows - 1) - 1e-6) : 0;
    return layout;
}

ui::EdgeInsets XHEmotionCollectionViewFlowLayout::pageInset(const ui::CollectionViewFlowLayout& layout, long rows,
                                                            long columns, long count) {
    rows = std::max(1L, rows);
    const long usedColumns = (std::max(0L, count) + rows - 1) / rows;
    const long emptyColumns = std::max(0L, columns - usedColumns);
    ui::EdgeInsets inset = layout.sectionInset;
    inset.right += static_cast<double>(emptyColumns) * (kItemSide + layout.minimumLineSpacing);
    return inset;
}
