/*
 * Derives the face from the screen: 320 points wide gives 256 × 282.
 */
#include "app/profile/TQCardFaceSize.h"

#include "platform/ui/app/Screen.h"

namespace tq {

ui::Size cardFaceSize() {
    const double width = ui::Screen::mainScreen()->size().width - 64;
    return {width, width * 282 / 256};
}

}  // namespace tq
