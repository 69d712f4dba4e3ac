#pragma once

#include "platform/ui/graphics/GraphicsContext.h"

// Animals of card characters that the emoji font draws wrongly for the card or not at all,
// drawn on a square of side `s`: centre (x, y) and `size` are in parts of it.
namespace resgen::shapes {

// A grey donkey standing on its four legs, seen from the side, its long ears up.
void donkey(ui::GraphicsContext& g, double s, double x, double y, double size);
// A red panda's face: rusty fur, white ear rims, brows and cheeks, and dark tear marks
// running from the eyes down to the mouth.
void redPandaFace(ui::GraphicsContext& g, double s, double x, double y, double size);

}  // namespace resgen::shapes
