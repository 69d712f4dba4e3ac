#pragma once

#include <functional>
#include <vector>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/scroll/IndexPath.h"

namespace ui {

// Lines of items: rows when scrolling vertically, columns when horizontally. Full lines spread
// their items across the width; the last line of a section keeps the minimum spacing.
class CollectionViewFlowLayout {
public:
    enum class ScrollDirection { Vertical, Horizontal };

    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;

    struct Result {
        std::vector<std::vector<Rect>> frames;  // by section, then item
        Size contentSize;
    };
    // `itemCounts` per section; `sizeFor` may give each item its own size and `insetFor` each
    // section its own insets (the layout's `sectionInset` otherwise).
    Result layout(Size bounds, const std::vector<long>& itemCounts,
                  const std::function<Size(IndexPath)>& sizeFor = nullptr,
                  const std::function<EdgeInsets(long section)>& insetFor = nullptr) const;
};

}  // namespace ui
