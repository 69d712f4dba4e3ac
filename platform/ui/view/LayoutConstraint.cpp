/*
 * Stores a constraint's new constant and marks for layout the views it concerns that are still
 * alive.
 */
#include "platform/ui/view/LayoutConstraint.h"

#include "platform/ui/view/View.h"

namespace ui {

void LayoutConstraint::setConstant(double c) {
    constant_ = c;
    if (auto owner = owner_.lock()) owner->setNeedsLayout();
    if (auto first = firstItem_.lock())
        if (auto super = first->superview()) super->setNeedsLayout();
}

}  // namespace ui
