#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/chatkit/XHEmotion.h"

// One set of emotions: the title of its section button and its emotions in display order.
struct XHEmotionManager {
    std::string emotionName;
    std::vector<XHEmotionPtr> emotions;
};

using XHEmotionManagerPtr = std::shared_ptr<XHEmotionManager>;
