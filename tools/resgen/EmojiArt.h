#pragma once

#include <functional>
#include <string>

#include "platform/ui/graphics/Color.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"

// Pictures from the colour emoji font (reached through the text stack's font fallback, as any
// text is drawn), and small pixel tools to recolour and place them.
namespace resgen::emoji {

// `emoji` drawn about `pixels` high at scale 1, cropped to its ink; null when nothing was inked.
ui::ImagePtr glyph(const std::string& emoji, double pixels);

// A copy of `image` with each pixel's colour (unpremultiplied) mapped by `map`; alpha is kept.
ui::ImagePtr recoloured(const ui::Image& image, const std::function<ui::Color(const ui::Color&)>& map);

// Hue (0…1), saturation and brightness of a colour.
struct Hsb {
    double hue = 0, saturation = 0, brightness = 0;
};
Hsb hsbOf(const ui::Color& c);

// Draws `image` fitted into a square of `size` centred on `centre`, turned by `radians` and
// mirrored left to right when asked.
void place(ui::GraphicsContext& g, const ui::Image& image, ui::Point centre, double size, double radians = 0,
           bool mirrored = false);

}  // namespace resgen::emoji
