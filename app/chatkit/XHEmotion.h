#pragma once

#include <memory>
#include <string>

#include "platform/ui/image/Image.h"

// One emotion of the picker: the picture shown in the grid and the text handed to the host
// when it is tapped.
struct XHEmotion {
    ui::ImagePtr emotionConverPhoto;
    std::string emotionPath;
};

using XHEmotionPtr = std::shared_ptr<XHEmotion>;
