#include "app/service/TQAvatarTagFrame.h"

namespace tq {

ui::Rect avatarTagFrameForAvatar(ui::Rect avatar) {
    // The feed row's proportions: 12 points wider and 6 higher on an avatar of 46.
    const double side = avatar.width() * (46.0 + 12.0) / 46.0;
    const double raise = avatar.height() * 6.0 / 46.0;
    return ui::Rect(avatar.midX() - side / 2, avatar.midY() - raise - side / 2, side, side);
}

}  // namespace tq
