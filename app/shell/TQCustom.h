#pragma once

#include <memory>
#include <vector>

#include "platform/ui/image/Image.h"
#include "platform/ui/widgets/ImageView.h"

// The headwear tag on an avatar: the frames play at 0.1 s each, for ever. No frames, no
// animation.
void avatarTagStartAnimationWithImageArray(ui::ImageView& imageView, std::vector<ui::ImagePtr> images);
