#pragma once

#include <algorithm>

#include "platform/ui/graphics/Color.h"

// The app's colours as the pictures use them.
namespace resgen::palette {

inline const ui::Color kAccent = ui::Color::rgb(35, 203, 54);
inline const ui::Color kAccentDeep = ui::Color::rgb(24, 160, 40);
inline const ui::Color kGrey = ui::Color::rgb(153, 153, 153);
inline const ui::Color kGreyDark = ui::Color::rgb(96, 98, 102);
inline const ui::Color kGreyLine = ui::Color::rgb(204, 206, 210);
inline const ui::Color kAlert = ui::Color::rgb(250, 72, 72);
inline const ui::Color kFemale = ui::Color::rgb(255, 122, 160);
inline const ui::Color kMale = ui::Color::rgb(74, 160, 240);
inline const ui::Color kShapeshift = ui::Color::rgb(150, 100, 230);

// `c` moved towards white by `amount` (0…1).
inline ui::Color lighter(const ui::Color& c, double amount) {
    auto up = [&](double v) { return std::min(1.0, v + (1 - v) * amount); };
    return {up(c.r), up(c.g), up(c.b), c.a};
}

// `c` moved towards black by `amount` (0…1).
inline ui::Color darker(const ui::Color& c, double amount) {
    auto down = [&](double v) { return std::max(0.0, v * (1 - amount)); };
    return {down(c.r), down(c.g), down(c.b), c.a};
}

}  // namespace resgen::palette
