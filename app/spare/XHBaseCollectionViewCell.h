#pragma once

#include "platform/ui/scroll/CollectionViewCell.h"

// The kit's base collection cell: nothing beyond the platform cell.
class XHBaseCollectionViewCell : public ui::CollectionViewCell {
public:
    explicit XHBaseCollectionViewCell(ui::Rect frame = {}) : ui::CollectionViewCell(frame) {}
};
