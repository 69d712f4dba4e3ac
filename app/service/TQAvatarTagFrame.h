#pragma once

#include "platform/ui/geometry/Geometry.h"

namespace tq {

// Where the headwear stands over an avatar of any size: a square (the frames are square
// pictures, shown aspect fit), a quarter wider than the avatar and raised an eighth of it, so
// a hat sits on the head alike in a feed row, a chat bubble, a list or a profile.
ui::Rect avatarTagFrameForAvatar(ui::Rect avatar);

}  // namespace tq
