#include "app/shell/TQCustom.h"

void avatarTagStartAnimationWithImageArray(ui::ImageView& imageView, std::vector<ui::ImagePtr> images) {
    double duration = static_cast<double>(images.size()) / 10.0;
    // The frames are square pictures: whatever the view's size, they keep their aspect.
    imageView.setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView.setAnimationImages(std::move(images));
    imageView.setAnimationDuration(duration);
    imageView.setAnimationRepeatCount(0);
    imageView.startAnimating();
}
