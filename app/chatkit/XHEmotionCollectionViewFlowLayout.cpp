#include "app/chatkit/XHEmotionCollectionViewFlowLayout.h"

#include <algorithm>

XHEmotionCollectionViewFlowLayout::XHEmotionCollectionViewFlowLayout() {
    scrollDirection = ScrollDirection::Horizontal;
    itemSize = {kItemSide, kItemSide};
    minimumLineSpacing = 5;
    sectionInset = ui::EdgeInsets{15, 15, 0, 15};
}

ui::CollectionViewFlowLayout XHEmotionCollectionViewFlowLayout::pagedLayout(ui::Size gridSize, long rows, long columns,
                                                                            long count) {
    ui::CollectionViewFlowLayout layout = XHEmotionCollectionViewFlowLayout();
    rows = std::max(1L, rows);
    columns = std::max(1L, columns);
    const double pitch = gridSize.width / static_cast<double>(columns);
    const double gap = std::max(0.0, pitch - kItemSide);
    const long perPage = rows * columns;
    const long usedColumns = (std::max(0L, count) + rows - 1) / rows;
    const long pages = (std::max(0L, count) + perPage - 1) / perPage;
    const long emptyColumns = std::max(0L, pages * columns - usedColumns);
    layout.minimumLineSpacing = gap;
    layout.sectionInset.left = gap / 2;
    layout.sectionInset.right = gap / 2 + static_cast<double>(emptyColumns) * pitch;
    // A full column fills the height under the top inset exactly, the last one alike.
    double free = gridSize.height - layout.sectionInset.top - layout.sectionInset.bottom - rows * kItemSide;
    // (a hair less, so rounding never pushes the last emotion of a column into the next one)
    layout.minimumInteritemSpacing = rows > 1 ? std::max(0.0, free / static_cast<double>(rows - 1) - 1e-6) : 0;
    return layout;
}
