#pragma once

#include "platform/ui/image/Image.h"

namespace phone {

// What the window shows while the app is in the background (F9): the last screen dimmed, with
// "后台" and how to come back written over it, so the state is never a guess.
ui::ImagePtr shadeForBackground(const ui::Image& screen);

}  // namespace phone
