/*
 * Stacks a button's title under its image by shifting both with edge insets.
 */
#include "app/spare/XHButtonTitlePosition.h"

void XHButtonTitlePosition::setTitlePositionWithType(ui::Button& button, int64_t type) {
    if (type != kTitleUnderImage) return;
    ui::Size image = button.imageRect().size;
    ui::Size title = button.titleRect().size;
    // A 20 by 20 image gives left -20 and bottom -22, including the gap of 2.
    button.setTitleEdgeInsets({0, -image.width, -(image.height + 2), 0});
    button.setImageEdgeInsets({-(title.height + 2), 0, 0, -title.width});
}
