/*
 * Turns emoji text into cropped pictures, changes their colours and places them on a canvas. A
 * glyph is drawn on an oversized canvas and then cut to its visible pixels, so empty margins do
 * not affect later fitting. Recolouring passes each pixel that is not fully clear through the
 * caller's mapping, and placing scales by the longer side. The functions share no state between
 * calls.
 */
#include "tools/resgen/EmojiArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/ui/image/ImageEffects.h"
#include "platform/ui/text/Font.h"

namespace resgen::emoji {

namespace {

// The smallest part of `picture` outside which every pixel is (almost) clear.
ui::ImagePtr inked(const ui::Image& picture) {
    ui::effects::PixelBox box = ui::effects::inkBounds(picture.surface(), 8);
    if (box.width == 0) return nullptr;
    double scale = picture.scale();
    return picture.cropped(ui::Rect(box.x / scale, box.y / scale, box.width / scale, box.height / scale));
}

}  // namespace

ui::ImagePtr glyph(const std::string& emoji, double pixels) {
    // The colour font's glyphs fill about 1.15 em; room on every side keeps the ink whole.
    const double size = pixels / 1.15, canvas = std::ceil(pixels * 2);
    // The text box starts a quarter of the way down: for 100 pixels the canvas is 200 and the box
    // begins at 50, which leaves room above the ink.
    auto drawn = ui::Image::draw({canvas, canvas}, 1, [&](ui::GraphicsContext& g) {
        g.drawText(emoji, ui::Rect(0, canvas / 4, canvas, canvas), ui::Font::systemFont(size), ui::Color::black(),
                   ui::TextAlignment::Center, ui::LineBreakMode::Clip, 1);
    });
    return drawn ? inked(*drawn) : nullptr;
}

Hsb hsbOf(const ui::Color& c) {
    double high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b}), range = high - low;
    Hsb out{0, high > 0 ? range / high : 0, high};
    if (range <= 0) return out;
    double h = high == c.r ? (c.g - c.b) / range : high == c.g ? 2 + (c.b - c.r) / range : 4 + (c.r - c.g) / range;
    // Red-led colours with more blue than green come out negative; taking off the floor wraps
    // them, so (1, 0, 0.5) goes from -0.083 to 0.917.
    out.hue = h / 6 - std::floor(h / 6);
    return out;
}

ui::ImagePtr recoloured(const ui::Image& image, const std::function<ui::Color(const ui::Color&)>& map) {
    int w = image.pixelWidth(), h = image.pixelHeight();
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    cairo_surface_flush(out);
    unsigned char* data = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    // Cairo's ARGB32 holds premultiplied colour, so a channel is clamped and then scaled by alpha,
    // which keeps it from exceeding the alpha byte.
    auto channel = [](double v, double a) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * a * 255)); };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            ui::Color c = image.colorAt(x, y);
            if (c.a <= 0) {
                row[x] = 0;
                continue;
            }
            ui::Color m = map(c);
            row[x] = uint32_t(std::lround(c.a * 255)) << 24 | channel(m.r, c.a) << 16 | channel(m.g, c.a) << 8 |
                     channel(m.b, c.a);
        }
    }
    cairo_surface_mark_dirty(out);
    return ui::Image::fromSurface(out, image.scale());
}

void place(ui::GraphicsContext& g, const ui::Image& image, ui::Point centre, double size, double radians, bool mirrored) {
    ui::Size s = image.size();
    if (s.width <= 0 || s.height <= 0) return;
    double fit = size / std::max(s.width, s.height);
    double w = s.width * fit, h = s.height * fit;
    g.saveState();
    g.translate(centre.x, centre.y);
    if (radians != 0) g.rotate(radians);
    // Set after the turn, so the picture flips about its own upright axis first and is then
    // turned.
    if (mirrored) g.scaleBy(-1, 1);
    g.drawImage(image, ui::Rect(-w / 2, -h / 2, w, h));
    g.restoreState();
}

}  // namespace resgen::emoji
