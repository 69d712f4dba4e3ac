/*
 * An RGBA colour value with named constants and conversions from 0–255 components, grey levels and
 * hue, saturation and brightness. Components are stored as given, without clamping, and a default
 * Color equals clear().
 */
#pragma once

#include <cmath>

namespace ui {

// RGBA with components 0…1.
struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    static Color rgb(double r255, double g255, double b255, double alpha = 1) {
        return {r255 / 255.0, g255 / 255.0, b255 / 255.0, alpha};
    }
    static Color white(double level, double alpha = 1) { return {level, level, level, alpha}; }
    static Color hsb(double hue, double saturation, double brightness, double alpha = 1);
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

    // Replaces the alpha; it does not multiply the old one.
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }
    bool operator==(const Color&) const = default;
};

inline Color Color::hsb(double hue, double saturation, double brightness, double alpha) {
    // Hue is a fraction of a turn and wraps. fmod keeps the sign, so -0.25 gives -1.5 and the next
    // line lifts it to 4.5, in sector 4.
    double h = std::fmod(hue, 1.0) * 6.0;
    if (h < 0) h += 6.0;
    int i = static_cast<int>(std::floor(h));
    double f = h - i;
    double p = brightness * (1 - saturation);
    double q = brightness * (1 - saturation * f);
    double t = brightness * (1 - saturation * (1 - f));
    // A tiny negative hue can round up to exactly 6 above; the remainder brings it back to sector
    // 0, red. Hue 0.5 at full saturation and brightness gives sector 3 with f = 0: (0, 1, 1),
    // cyan.
    switch (i % 6) {
        case 0: return {brightness, t, p, alpha};
        case 1: return {q, brightness, p, alpha};
        case 2: return {p, brightness, t, alpha};
        case 3: return {p, q, brightness, alpha};
        case 4: return {t, p, brightness, alpha};
        default: return {brightness, p, q, alpha};
    }
}

}  // namespace ui
