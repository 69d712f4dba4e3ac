#pragma once

#include <memory>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/touch/GestureRecognizer.h"
#include "platform/ui/widgets/ImageView.h"

// Zooms the picture of an image view to the full screen width over a black backdrop on the
// key window; a tap on the backdrop shrinks it back to where it came from. Class operations
// only; the frame of the latest zoom is kept process-wide so the zoom-out returns to it.
class SJAvatarBrowser {
public:
    static constexpr double kDuration = 0.3;
    static constexpr int kImageTag = 1;

    SJAvatarBrowser() = delete;

    // Does nothing for a view without a picture, a picture of zero width or no key window.
    static void showImage(const std::shared_ptr<ui::ImageView>& avatarImageView);
    // The action of the backdrop's tap recogniser.
    static void hideImage(ui::GestureRecognizer& tap);

    // The image view's frame in window coordinates at the latest zoom.
    static ui::Rect originFrame();
};
