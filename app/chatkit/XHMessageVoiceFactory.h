#pragma once

#include <memory>

#include "platform/ui/widgets/ImageView.h"

// The speaker animation of a voice bubble: "Sender…" frames for own messages, "Receiver…" for
// received ones, one second a loop; returned stopped.
class XHMessageVoiceFactory {
public:
    static std::shared_ptr<ui::ImageView> messageVoiceAnimationImageViewWithBubbleMessageType(int64_t type);
};
