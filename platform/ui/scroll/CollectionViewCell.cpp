#include "platform/ui/scroll/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(Rect frame) : View(frame) {
    contentView_ = std::make_shared<View>(Rect(0, 0, frame.width(), frame.height()));
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

// Views cannot take subviews while being made; the content view joins on first use.
const std::shared_ptr<View>& CollectionViewCell::contentView() {
    if (!contentView_->superview()) {
        contentView_->setFrame(bounds());
        insertSubview(contentView_, 0);
    }
    return contentView_;
}

void CollectionViewCell::willMoveToSuperview(const std::shared_ptr<View>&) { contentView(); }

void CollectionViewCell::layoutSubviews() { contentView()->setFrame(bounds()); }

}  // namespace ui
