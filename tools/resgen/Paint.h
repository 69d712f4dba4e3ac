#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/Color.h"
#include "platform/ui/graphics/GraphicsContext.h"

// Small drawing helpers shared by the picture makers.
namespace resgen::paint {

using Stops = std::vector<std::pair<double, ui::Color>>;

// Fills `area` with a linear gradient running from `from` to `to`.
void linearGradient(ui::GraphicsContext& g, const ui::BezierPath& area, ui::Point from, ui::Point to, const Stops& stops);
// A soft round glow: `color` at the centre fading to clear at `radius`.
void radialGlow(ui::GraphicsContext& g, ui::Point centre, double radius, const ui::Color& color);

// Text centred in `box` in the pinned system font.
void centredText(ui::GraphicsContext& g, const std::string& text, const ui::Rect& box, double size, bool bold,
                 const ui::Color& color);

// Shapes in a box
ui::BezierPath heart(const ui::Rect& box);
ui::BezierPath star(ui::Point centre, double outer, double inner, int points, double rotation = 0);
ui::BezierPath bust(const ui::Rect& box);  // head and shoulders
ui::BezierPath pin(const ui::Rect& box);   // a map pin with a hole
ui::BezierPath speaker(const ui::Rect& box);

// A fixed pseudo-random sequence: the same seed always gives the same numbers.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    double next();  // 0 ≤ x < 1
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    uint32_t state_;
};

// Calm, well-spread hues for numbered pictures (golden-angle steps).
double hueFor(int64_t index);

}  // namespace resgen::paint
