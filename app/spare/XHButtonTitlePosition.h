#pragma once

#include <cstdint>

#include "platform/ui/control/Button.h"

// Button layouts by type: type 0 puts the title under the image; other types change nothing.
class XHButtonTitlePosition {
public:
    static constexpr int64_t kTitleUnderImage = 0;
    static void setTitlePositionWithType(ui::Button& button, int64_t type);
};
