#pragma once

#include "platform/ui/graphics/GraphicsContext.h"

// Parts of card characters that the emoji font has no picture for, drawn on a square of
// side `s` (coordinates below are in parts of it).
namespace resgen::shapes {

// A fan of nine fox-like tails rising behind a sitting animal (base at 0.5, 0.7).
void nineTails(ui::GraphicsContext& g, double s);
// Four triangular banner flags on poles, fanned behind the shoulders, as an armoured figure wears.
void bannerFlags(ui::GraphicsContext& g, double s);
// A red staff with golden ends, lying diagonally behind the figure.
void goldenStaff(ui::GraphicsContext& g, double s);
// A golden headband over a forehead at height `y`, `width` wide.
void headband(ui::GraphicsContext& g, double s, double y, double width);
// Two golden wheels at the bottom (their flames are stickers), and a red sash arching behind.
void fireWheels(ui::GraphicsContext& g, double s);
void redSash(ui::GraphicsContext& g, double s);
// A golden ring held at the side.
void goldRing(ui::GraphicsContext& g, double s, double x, double y, double radius);
// A gold ingot (a boat-shaped base with a dome) centred at x, y, `width` wide.
void goldIngot(ui::GraphicsContext& g, double s, double x, double y, double width);
// A red thread winding from x0, y0 to x1, y1.
void redThread(ui::GraphicsContext& g, double s, double x0, double y0, double x1, double y1);

}  // namespace resgen::shapes
