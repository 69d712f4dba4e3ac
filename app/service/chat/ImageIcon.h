#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/graphics/Color.h"
#include "platform/ui/image/Image.h"

// Generated icons: a rounded square in a colour derived from a string, with one letter on it.
class ImageIcon {
public:
    static constexpr double kSide = 50;
    static constexpr double kCornerRadius = 4;
    static constexpr double kFontSize = 30;

    static ui::ImagePtr imageWithHashString(const std::string& hashString, const std::string& displayString);
    // Hue, saturation and brightness from the hashes of the string's three thirds (UTF-16 units).
    static ui::Color colorWithString(const std::string& text);
    // A non-negative 64-bit hash of the text, the same on every run.
    static uint64_t hashNumberFromString(const std::string& text);
    static ui::ImagePtr imageWithColor(const ui::Color& color, const std::string& text);
    // The components colorWithString derives, in that order (hue, saturation, brightness).
    struct Hsb {
        double hue, saturation, brightness;
        bool operator==(const Hsb&) const = default;
    };
    static Hsb hsbWithString(const std::string& text);
};
