#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/widgets/ImageView.h"

namespace kinds {

// An image view for a still picture or an animated GIF; a GIF loops for as long as it shows.
class AnimatedImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;

    // Decodes GIF (or PNG/JPEG) bytes and shows them; false (the view unchanged) when the
    // bytes are no picture.
    bool setImageData(const fnd::Data& bytes, double scale = 2);
    bool isShowingAnimation() const;
    // The frame on screen now (the still picture when not animated).
    ui::ImagePtr currentFrame() const { return displayedImage(); }
};

}  // namespace kinds
