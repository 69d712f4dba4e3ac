/*
 * Draws a coloured tile with a short text, where the same string gives the same colour on every
 * run. The string is turned into UTF-16 units, cut into thirds and hashed; the hashes become hue,
 * saturation and brightness, and imageWithColor paints the result. Changing the conversion, the
 * hash or the split would recolour existing icons.
 */
#include "app/service/chat/ImageIcon.h"

#include "platform/ui/app/Screen.h"
#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"

namespace {

// UTF-8 text as UTF-16 code units; a broken sequence counts as one replacement character.
std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
            cp = c & 0x07;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text fails here, before any byte past the end
            // is read.
            bool ok = i + len <= text.size();
            for (size_t k = 1; ok && k < len; ++k) {
                unsigned char cc = static_cast<unsigned char>(text[i + k]);
                if ((cc >> 6) != 0x2) ok = false;
                else cp = (cp << 6) | (cc & 0x3F);
            }
            if (!ok) {
                cp = 0xFFFD;
                // Advancing by a single byte lets decoding pick up again at the next valid
                // character.
                len = 1;
            }
        }
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// FNV-1a over the UTF-16 units, top bit cleared so the value is non-negative.
uint64_t hashUnits(const std::u16string& units) {
    uint64_t h = 14695981039346656037ull;
    for (char16_t u : units) {
        // Each unit goes in low byte first, so the value does not depend on the machine's byte
        // order.
        h ^= static_cast<uint64_t>(u & 0xFF);
        h *= 1099511628211ull;
        h ^= static_cast<uint64_t>(u >> 8);
        h *= 1099511628211ull;
    }
    return h & 0x7FFFFFFFFFFFFFFFull;
}

}  // namespace

ui::ImagePtr ImageIcon::imageWithHashString(const std::string& hashString, const std::string& displayString) {
    return imageWithColor(colorWithString(hashString), displayString);
}

uint64_t ImageIcon::hashNumberFromString(const std::string& text) { return hashUnits(toUtf16(text)); }

ImageIcon::Hsb ImageIcon::hsbWithString(const std::string& text) {
    std::u16string units = toUtf16(text);
    // Integer division drops the remainder: 25 units make three parts of 8 and the last unit has
    // no influence. Below three units all parts are empty, so such strings share one colour.
    size_t n = units.size() / 3;
    uint64_t first = hashUnits(units.substr(0, n));
    uint64_t second = hashUnits(units.substr(n, n));
    uint64_t third = hashUnits(units.substr(2 * n, n));
    // Hue comes from the last third and spans 0 to 255/256. Saturation and brightness stay between
    // 0.5 and about 0.996, which rules out grey and very dark tiles.
    return {static_cast<double>(third & 255) / 256.0, static_cast<double>(second & 127) / 256.0 + 0.5,
            static_cast<double>(first & 127) / 256.0 + 0.5};
}

ui::Color ImageIcon::colorWithString(const std::string& text) {
    Hsb hsb = hsbWithString(text);
    return ui::Color::hsb(hsb.hue, hsb.saturation, hsb.brightness, 1);
}

ui::ImagePtr ImageIcon::imageWithColor(const ui::Color& color, const std::string& text) {
    ui::Size size{kSide, kSide};
    return ui::Image::draw(size, ui::Screen::mainScreen()->scale(), [&](ui::GraphicsContext& ctx) {
        ui::Rect square{{0, 0}, size};
        ctx.clipToPath(ui::BezierPath::roundedRect(square, kCornerRadius));
        ctx.setFillColor(color);
        ctx.fillRect(square);
        // Leaves after the fill, so an empty text still yields a plain coloured tile.
        if (text.empty()) return;
        // (50 - 30) * 0.5 - 3 puts the text box at 7, slightly above the centred position, with 43
        // left for its height.
        double top = (kSide - kFontSize) * 0.5 - 3;
        ctx.drawText(text, ui::Rect{{0, top}, {kSide, kSide - top}}, ui::Font::systemFont(kFontSize),
                     ui::Color::whiteColor(), ui::TextAlignment::Center, ui::LineBreakMode::WordWrap);
    });
}
