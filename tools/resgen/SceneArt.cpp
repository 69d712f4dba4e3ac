/*
 * Paints whole landscapes and abstract pictures from a number, with no stored artwork. paintScene
 * splits its variant into a kind (the remainder) and a mood (the quotient), seeds one Sequence and
 * passes both to the painter for that kind; paintBlossoms and paintLake seed their own. Painters
 * work from back to front, so later shapes cover earlier ones. They share the one Sequence by
 * reference, so adding, removing or reordering a draw changes everything painted after it.
 */
#include "tools/resgen/SceneArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

using ui::Color;
using ui::Point;
using ui::Rect;

// Linear in each channel, alpha included: t = 0 gives `a`, t = 1 gives `b`, and 0.2 to 0.6 at t =
// 0.25 gives 0.3. t is not clamped.
Color mix(const Color& a, const Color& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A sky: top, middle and horizon colours.
struct Sky {
    Color top, middle, horizon, sun;
    bool night;
};

// Takes exactly one number from the sequence whatever the mood, so the choice of sky does not
// shift later draws. The small hue shift touches the top and middle but not the horizon. Moods
// repeat every five, and only remainder 3 sets `night`.
Sky skyFor(int mood, paint::Sequence& seq) {
    double shift = seq.between(-0.02, 0.02);
    switch (mood % 5) {
        case 0:  // dawn
            return {Color::hsb(0.64 + shift, 0.55, 0.55), Color::hsb(0.95 + shift, 0.35, 0.9), Color::hsb(0.08, 0.4, 1),
                    Color::rgb(255, 236, 200), false};
        case 1:  // day
            return {Color::hsb(0.58 + shift, 0.6, 0.82), Color::hsb(0.56 + shift, 0.35, 0.95), Color::hsb(0.55, 0.12, 0.98),
                    Color::rgb(255, 252, 235), false};
        case 2:  // dusk
            return {Color::hsb(0.7 + shift, 0.6, 0.35), Color::hsb(0.9 + shift, 0.55, 0.75), Color::hsb(0.07, 0.65, 1),
                    Color::rgb(255, 220, 150), false};
        case 3:  // night
            return {Color::hsb(0.63 + shift, 0.75, 0.16), Color::hsb(0.64 + shift, 0.6, 0.36), Color::hsb(0.6, 0.4, 0.55),
                    Color::rgb(235, 240, 255), true};
        default:  // golden hour
            return {Color::hsb(0.58 + shift, 0.45, 0.7), Color::hsb(0.12 + shift, 0.35, 0.95), Color::hsb(0.1, 0.55, 1),
                    Color::rgb(255, 240, 190), false};
    }
}

// The fill runs 2 units past the horizon so that no gap shows where land or water begins; the
// gradient itself ends at the horizon and its last colour carries on.
void paintSky(ui::GraphicsContext& g, double w, double horizonY, const Sky& sky) {
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, w, horizonY + 2)), {0, 0}, {0, horizonY},
                          {{0, sky.top}, {0.6, sky.middle}, {1, sky.horizon}});
}

void stars(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int count) {
    for (int i = 0; i < count; ++i) {
        // This is a radius, so stars are 0.8 to 3.2 across.
        double r = seq.between(0.4, 1.6);
        g.setFillColor(Color::whiteColor().withAlpha(seq.between(0.3, 0.95)));
        g.fillEllipse(Rect(seq.next() * w, seq.next() * h, r * 2, r * 2));
    }
}

// Also draws the moon: a night sky carries a pale colour in `sun`, and the patches are added on
// top. The glow reaches five radii out and goes first, so the disc stays crisp.
void sun(ui::GraphicsContext& g, Point c, double r, const Sky& sky) {
    paint::radialGlow(g, c, r * 5, sky.sun.withAlpha(0.45));
    g.setFillColor(sky.sun);
    g.fillEllipse(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
    if (sky.night) {  // the moon's seas
        g.setFillColor(Color::hsb(0.62, 0.1, 0.8, 0.6));
        g.fillEllipse(Rect(c.x - r * 0.5, c.y - r * 0.3, r * 0.5, r * 0.4));
        g.fillEllipse(Rect(c.x + r * 0.1, c.y + r * 0.15, r * 0.35, r * 0.3));
    }
}

// A smooth ridge line: a few sines with seeded phases, rough at small scale.
std::vector<Point> ridge(double w, double base, double amplitude, paint::Sequence& seq, double roughness) {
    // These count half waves across the width: the main swell makes 0.75 to 1.5 full waves, the
    // finest 6 to 10. All six numbers are drawn even when roughness is 0.
    double f1 = seq.between(1.5, 3.0), f2 = seq.between(4, 7), f3 = seq.between(12, 20);
    double p1 = seq.between(0, 6.28), p2 = seq.between(0, 6.28), p3 = seq.between(0, 6.28);
    std::vector<Point> points;
    // 121 points, so both x = 0 and x = w are on the line and the shape closed under it spans the
    // full width.
    for (int i = 0; i <= 120; ++i) {
        double x = w * i / 120.0, t = double(i) / 120.0;
        // The weights add up to 1 at roughness 1, so the line stays within `amplitude` of `base`.
        // Subtracting makes positive values peaks, as y grows downward.
        double y = base - amplitude * (0.55 * std::sin(f1 * t * 3.14 + p1) + 0.3 * std::sin(f2 * t * 3.14 + p2) +
                                       roughness * 0.15 * std::sin(f3 * t * 3.14 + p3));
        points.push_back({x, y});
    }
    return points;
}

// Closes the line into an area reaching down to y = h. The line must not be empty, since its first
// and last points set the sides.
ui::BezierPath below(const std::vector<Point>& line, double h) {
    ui::BezierPath p;
    p.moveTo({line.front().x, h});
    for (const auto& q : line) p.lineTo(q);
    p.lineTo({line.back().x, h});
    p.close();
    return p;
}

void mountains(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    Sky sky = skyFor(mood, seq);
    double horizon = h * seq.between(0.5, 0.62);
    // The sky gradient spans the whole height, not just down to the horizon, and the ridges then
    // cover its lower part.
    paintSky(g, w, h, sky);
    // Star count follows the area: 1024 × 768 gives 314.
    if (sky.night) stars(g, w, horizon, seq, int(w * h / 2500));
    sun(g, {w * seq.between(0.2, 0.8), horizon - h * seq.between(0.08, 0.25)}, std::min(w, h) * 0.05, sky);
    // Only the day branch draws a number here, so night and day pictures use different numbers
    // from this point on.
    Color deep = sky.night ? Color::hsb(0.66, 0.5, 0.12) : Color::hsb(seq.between(0.55, 0.75), 0.45, 0.3);
    int layers = 5;
    for (int i = 0; i < layers; ++i) {
        double t = double(i) / (layers - 1);
        // Ridges step from the horizon to three quarters of the way down: with h = 1000 and the
        // horizon at 560, the bases are 560, 642.5, 725, 807.5 and 890.
        double base = horizon + (h - horizon) * t * 0.75;
        auto line = ridge(w, base, h * (0.16 - 0.06 * t), seq, 1.0);
        auto shape = below(line, h);
        Color far = mix(sky.horizon, deep, 0.3), near = deep;
        // The farthest ridge is still 70% horizon colour and the nearest is fully `deep`, which
        // gives the haze of distance.
        Color c = mix(far, near, t);
        paint::linearGradient(g, shape, {0, base - h * 0.15}, {0, h}, {{0, c}, {1, mix(c, deep, 0.5)}});
        // Mist in the valley behind the next ridge.
        paint::linearGradient(g, ui::BezierPath::rect(Rect(0, base - h * 0.02, w, h * 0.08)), {0, base - h * 0.02},
                              {0, base + h * 0.06}, {{0, sky.horizon.withAlpha(0)}, {0.5, sky.horizon.withAlpha(0.18)},
                                                      {1, sky.horizon.withAlpha(0)}});
    }
}

void sea(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    Sky sky = skyFor(mood, seq);
    double horizon = h * seq.between(0.45, 0.6);
    paintSky(g, w, horizon, sky);
    if (sky.night) stars(g, w, horizon, seq, int(w * h / 3000));
    // Kept for later, because the glints on the water must line up under the sun.
    double sunX = w * seq.between(0.25, 0.75);
    sun(g, {sunX, horizon - h * seq.between(0.05, 0.18)}, std::min(w, h) * 0.055, sky);
    // A few long clouds lit from below.
    for (int i = 0; i < 5; ++i) {
        double y = horizon * seq.between(0.15, 0.8), cw = w * seq.between(0.2, 0.5);
        auto cloud = ui::BezierPath::ovalInRect(Rect(seq.next() * w - cw / 2, y, cw, h * 0.012 + seq.next() * h * 0.01));
        g.setFillColor(mix(sky.sun, sky.middle, 0.4).withAlpha(0.45));
        g.fillPath(cloud);
    }
    // Daytime water borrows 30% of the sky's top colour so that the two match; night uses a fixed
    // dark blue.
    Color water = sky.night ? Color::hsb(0.65, 0.6, 0.2) : mix(sky.top, Color::hsb(0.56, 0.75, 0.45), 0.7);
    // Painted after the sun, so the water hides any part of the disc or glow that falls below the
    // horizon.
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, horizon, w, h - horizon)), {0, horizon}, {0, h},
                          {{0, mix(water, sky.horizon, 0.45)}, {1, water}});
    // Far islands.
    auto island = ridge(w, horizon + 1, h * 0.025, seq, 0.5);
    // Cuts off the dips at the waterline, leaving only the humps above it as separate islands.
    for (auto& p : island) p.y = std::min(p.y, horizon + 1);
    g.setFillColor(mix(water, Color::black(), 0.35).withAlpha(0.6));
    g.fillPath(below(island, horizon + 1));
    // The sun's path on the water and small waves.
    for (int i = 0; i < 90; ++i) {
        double t = seq.next();
        // Squaring t crowds the glints towards the horizon: t = 0.5 lands a quarter of the way
        // down. The path also widens, and the glints grow thicker and fainter, as t rises.
        double y = horizon + (h - horizon) * t * t;
        double spread = w * (0.03 + 0.2 * t);
        double x = sunX + seq.between(-1, 1) * spread;
        double len = w * seq.between(0.01, 0.05) * (0.5 + t);
        g.setFillColor(sky.sun.withAlpha(0.25 + 0.4 * (1 - t)));
        g.fillRect(Rect(x - len / 2, y, len, 1 + 2 * t));
    }
    for (int i = 0; i < 60; ++i) {
        double t = seq.next();
        // Not squared here, so these faint waves spread evenly over the water.
        double y = horizon + (h - horizon) * t;
        double len = w * seq.between(0.02, 0.08);
        g.setFillColor(Color::whiteColor().withAlpha(0.08));
        g.fillRect(Rect(seq.next() * w, y, len, 1 + t));
    }
}

void city(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    double hue = 0.56 + 0.07 * (mood % 5) + seq.between(-0.02, 0.02);
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, w, h)), {0, 0}, {0, h},
                          {{0, Color::hsb(hue, 0.7, 0.12)}, {0.65, Color::hsb(hue + 0.08, 0.6, 0.35)},
                           {1, Color::hsb(hue + 0.15, 0.5, 0.5)}});
    stars(g, w, h * 0.5, seq, int(w * h / 4000));
    double ground = h * seq.between(0.78, 0.9);
    // Far to near: each layer is wider, lower and darker than the one behind. Shade falls 0.18,
    // 0.13, 0.08 and the height factor 1.1, 0.85, 0.6.
    for (int layer = 0; layer < 3; ++layer) {
        // Starting up to 30 units off the left edge lets the frame cut through the first building.
        double x = -seq.next() * 30;
        double shade = 0.18 - layer * 0.05;
        while (x < w) {
            double bw = seq.between(28, 70) * (1 + layer * 0.2);
            double bh = h * seq.between(0.15, 0.5) * (1.1 - layer * 0.25);
            // The extra h carries the block far below the ground line; the ground strip painted
            // after the layers covers its foot.
            Rect b(x, ground - bh, bw, bh + h);
            g.setFillColor(Color::hsb(hue, 0.5, shade));
            g.fillRect(b);
            if (seq.next() < 0.3) g.fillRect(Rect(x + bw * 0.45, ground - bh - 14, 2, 14));  // a mast
            // Nearer buildings have more lit windows: 25%, 55%, then 85%.
            double litShare = 0.25 + 0.3 * layer;
            // Windows sit on a grid 7 high and 6 wide, with a margin at roof, sides and ground.
            // Each cell takes one number and a lit one four more, so changing the grid or the
            // share alters the buildings that follow.
            for (double wy = ground - bh + 6; wy < ground - 4; wy += 7)
                for (double wx = x + 4; wx < x + bw - 5; wx += 6)
                    if (seq.next() < litShare) {
                        g.setFillColor(Color::hsb(seq.between(0.1, 0.15), seq.between(0.3, 0.7), 1, seq.between(0.5, 1)));
                        g.fillRect(Rect(wx, wy, 3, 3.5));
                    }
            x += bw + seq.between(0, 6);
        }
    }
    // Covers the building feet, so it has to come after the layers.
    g.setFillColor(Color::hsb(hue, 0.6, 0.08));
    g.fillRect(Rect(0, ground, w, h - ground));
    // Out-of-focus lights in front.
    for (int i = 0; i < 26; ++i) {
        // Half of the lights fall in the orange range and half in the pink to red one.
        Color c = Color::hsb(seq.next() < 0.5 ? seq.between(0.05, 0.14) : seq.between(0.85, 1.0), 0.6, 1,
                             seq.between(0.2, 0.45));
        paint::radialGlow(g, {seq.next() * w, ground + seq.between(-0.1, 0.1) * h}, std::min(w, h) * seq.between(0.03, 0.08), c);
    }
}

void aurora(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    const double ribbons[5][2] = {{0.36, 0.8}, {0.48, 0.92}, {0.3, 0.62}, {0.2, 0.98}, {0.45, 0.75}};
    double sky = 0.6 + 0.03 * (mood % 5);
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, w, h)), {0, 0}, {0, h},
                          {{0, Color::hsb(sky + 0.06, 0.7, 0.1)}, {1, Color::hsb(sky, 0.6, 0.2 + 0.04 * (mood % 5))}});
    stars(g, w, h * 0.8, seq, int(w * h / 1500));
    // A pair of hues per mood, each nudged a little; the middle band takes the second hue and the
    // outer two the first.
    double hueA = ribbons[mood % 5][0] + seq.between(-0.03, 0.03), hueB = ribbons[mood % 5][1] + seq.between(-0.03, 0.03);
    for (int band = 0; band < 3; ++band) {
        double baseY = h * seq.between(0.2, 0.5), amp = h * seq.between(0.05, 0.12), f = seq.between(1, 2.5), p = seq.between(0, 6);
        for (int i = 0; i < 160; ++i) {
            double x = w * i / 160.0, t = double(i) / 160;
            double y = baseY + amp * std::sin(f * t * 6.28 + p);
            // Ranges from 0.02h to 0.22h, so a strip never gets zero or negative height.
            double height = h * (0.12 + 0.1 * std::sin(t * 9 + p));
            double pulse = 0.5 + 0.5 * std::sin(t * 23 + band);
            Color c = Color::hsb(band == 1 ? hueB : hueA, 0.65, 1, 0.16 + 0.12 * pulse);
            // Each of the 160 strips is one unit wider than its step, so neighbours overlap and no
            // gaps show. The light is strongest 80% of the way down and clear at both ends.
            paint::linearGradient(g, ui::BezierPath::rect(Rect(x, y - height, w / 160 + 1, height)), {0, y - height}, {0, y},
                                  {{0, c.withAlpha(0)}, {0.8, c}, {1, c.withAlpha(0)}});
        }
    }
    // Pines on a snowy rise.
    double ground = h * 0.86;
    auto hill = ridge(w, ground, h * 0.03, seq, 0.3);
    g.setFillColor(Color::hsb(0.6, 0.3, 0.25));
    g.fillPath(below(hill, h));
    g.setFillColor(Color::hsb(0.62, 0.6, 0.07));
    // The step is at least 10, which both spaces the pines and guarantees that the loop ends.
    for (double x = seq.between(0, 10); x < w; x += seq.between(10, 30)) {
        double th = h * seq.between(0.05, 0.13);
        double y = ground + seq.between(-0.01, 0.02) * h;
        ui::BezierPath tree;
        tree.moveTo({x, y - th});
        tree.lineTo({x + th * 0.22, y});
        tree.lineTo({x - th * 0.22, y});
        tree.close();
        g.fillPath(tree);
    }
}

void dunes(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    Sky sky = skyFor(mood, seq);
    double horizon = h * 0.5;
    paintSky(g, w, h, sky);
    sun(g, {w * seq.between(0.3, 0.7), horizon - h * 0.1}, std::min(w, h) * 0.07, sky);
    for (int i = 0; i < 4; ++i) {
        double t = i / 3.0;
        // With h = 1000 the bases run from 550 to 825.
        double base = horizon + (h - horizon) * (0.1 + t * 0.55);
        // Roughness 0 removes the finest sine, leaving smooth crests.
        auto line = ridge(w, base, h * 0.06, seq, 0.0);
        Color sand = Color::hsb(0.04 + 0.015 * (mood % 5) + seq.between(0, 0.02), 0.5 + 0.15 * t, 0.95 - 0.3 * t);
        auto shape = below(line, h);
        // The gradient axis leans to the right, so the shading runs aslant instead of straight
        // down.
        paint::linearGradient(g, shape, {0, base - h * 0.08}, {w * 0.3, h}, {{0, sand}, {1, mix(sand, Color::black(), 0.35)}});
    }
}

void clouds(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    // No night sky for clouds: the fourth look is a deep midday blue.
    int look = mood % 5;
    // Look 3 borrows the day sky, then only its top colour is replaced.
    Sky sky = skyFor(look == 3 ? 1 : look, seq);
    if (look == 3) sky.top = Color::hsb(0.62, 0.75, 0.7);
    paintSky(g, w, h, sky);
    // Gives 6 to 10 clouds, as next() stays below 1.
    int count = 6 + int(seq.next() * 5);
    for (int i = 0; i < count; ++i) {
        Point c{seq.next() * w, seq.between(0.1, 0.85) * h};
        double size = std::min(w, h) * seq.between(0.08, 0.2);
        for (int k = 0; k < 9; ++k) {
            // Puffs scatter up to two sizes sideways but at most half a size up or down, which
            // keeps the cloud flat and long.
            Point p{c.x + seq.between(-2, 2) * size, c.y + seq.between(-0.5, 0.3) * size};
            double r = size * seq.between(0.5, 1.0);
            // Shade goes under its own white puff but over the earlier puffs, which gives the
            // cloud its inner folds.
            paint::radialGlow(g, {p.x, p.y + r * 0.25}, r, Color::hsb(0.6, 0.15, 0.8, 0.25));  // shade below
            paint::radialGlow(g, p, r, Color::whiteColor().withAlpha(0.55));
        }
    }
    // Birds.
    g.setStrokeColor(Color::hsb(0.6, 0.4, 0.3, 0.7));
    g.setLineWidth(1.3);
    g.setLineCap(ui::LineCap::Round);
    for (int i = 0; i < 5; ++i) {
        Point p{seq.between(0.2, 0.8) * w, seq.between(0.15, 0.5) * h};
        double s = seq.between(4, 8);
        g.strokeLine({p.x - s, p.y - s * 0.4}, p);
        g.strokeLine(p, {p.x + s, p.y - s * 0.4});
    }
}

void lowPoly(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    double hue = 0.2 * (mood % 5) + seq.between(0, 0.12), hue2 = hue + seq.between(0.1, 0.25);
    double cell = std::min(w, h) / seq.between(4, 7);
    // The two extra cells let the grid overhang every edge. With w = 1000 and cell = 200 there are
    // 7 columns, and the points run from about -100 to 1300.
    int cols = int(w / cell) + 2, rows = int(h / cell) + 2;
    std::vector<Point> grid;
    // Points move by at most 0.35 of a cell, so neighbours keep their order and the outermost ones
    // stay outside the picture.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            grid.push_back({(c - 0.5 + seq.between(-0.35, 0.35)) * cell, (r - 0.5 + seq.between(-0.35, 0.35)) * cell});
    // Row by row; the stride is cols + 1 because there is one more point than cells.
    auto at = [&](int r, int c) { return grid[size_t(r * (cols + 1) + c)]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (int half = 0; half < 2; ++half) {
                // Both halves share the diagonal from (r, c) to (r + 1, c + 1), so the two
                // triangles fill the cell without a gap.
                Point a = at(r, c), b = half ? at(r + 1, c + 1) : at(r, c + 1), d = half ? at(r + 1, c) : at(r + 1, c + 1);
                // Position of the triangle's centre along the way from top left to bottom right.
                // Overhanging triangles can fall outside 0…1, hence the clamp.
                double t = std::clamp(((a.x + b.x + d.x) / 3 / w + (a.y + b.y + d.y) / 3 / h) / 2, 0.0, 1.0);
                ui::BezierPath tri;
                tri.moveTo(a);
                tri.lineTo(b);
                tri.lineTo(d);
                tri.close();
                double hh = hue + (hue2 - hue) * t;
                // Subtracting the floor wraps the hue: 1.17 becomes 0.17.
                g.setFillColor(Color::hsb(hh - std::floor(hh), 0.55, 0.55 + 0.35 * (1 - t) + seq.between(-0.06, 0.06)));
                g.fillPath(tri);
            }
}

void waves(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    double hue = 0.2 * (mood % 5) + 0.1 + seq.between(0, 0.1);
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, w, h)), {0, 0}, {w, h},
                          {{0, Color::hsb(hue, 0.35, 0.95)}, {1, Color::hsb(hue + 0.08, 0.5, 0.8)}});
    int bands = 7;
    for (int i = 0; i < bands; ++i) {
        double t = double(i) / bands;
        // Bands start at 0.25h and the last at about 0.89h. Each is filled down to the bottom, so
        // later bands overlay the earlier ones, which show through faintly at 0.85 opacity.
        double base = h * (0.25 + 0.75 * t);
        double amp = h * seq.between(0.03, 0.08), f = seq.between(1, 2.5), p = seq.between(0, 6.28);
        ui::BezierPath band;
        band.moveTo({0, h});
        for (int k = 0; k <= 100; ++k) {
            double x = w * k / 100.0;
            band.lineTo({x, base + amp * std::sin(f * 6.28 * k / 100.0 + p)});
        }
        band.lineTo({w, h});
        band.close();
        double hh = hue + 0.05 * i;
        g.setFillColor(Color::hsb(hh - std::floor(hh), 0.45 + 0.05 * i, 0.95 - 0.07 * i, 0.85));
        g.fillPath(band);
    }
}

void bokeh(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    double hue = 0.2 * (mood % 5) + 0.05 + seq.between(0, 0.1);
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, w, h)), {0, 0}, {w * 0.3, h},
                          {{0, Color::hsb(hue, 0.6, 0.35)}, {1, Color::hsb(hue + 0.1 - std::floor(hue + 0.1), 0.7, 0.15)}});
    for (int i = 0; i < 45; ++i) {
        double r = std::min(w, h) * seq.between(0.03, 0.14);
        Point c{seq.next() * w, seq.next() * h};
        double hh = hue + seq.between(-0.12, 0.12);
        Color col = Color::hsb(hh - std::floor(hh), 0.45, 1, seq.between(0.1, 0.3));
        g.setFillColor(col);
        g.fillEllipse(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
        auto edge = ui::BezierPath::ovalInRect(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
        edge.setLineWidth(1.2);
        // The rim is 1.4 times as opaque as the disc, at most about 0.42, like the bright edge of
        // an out-of-focus light.
        g.setStrokeColor(col.withAlpha(col.a * 1.4));
        g.strokePath(edge);
    }
}

void forest(ui::GraphicsContext& g, double w, double h, paint::Sequence& seq, int mood) {
    // Instead of night, a misty teal morning: dark woods under a dark sky read as one blur.
    Sky sky = skyFor(mood % 5 == 3 ? 0 : mood, seq);
    // Replaces all three sky colours; the sun's colour and the day setting stay those of the dawn
    // sky.
    if (mood % 5 == 3) {
        sky.top = Color::hsb(0.52, 0.5, 0.55);
        sky.middle = Color::hsb(0.48, 0.25, 0.85);
        sky.horizon = Color::hsb(0.45, 0.15, 0.95);
    }
    paintSky(g, w, h, sky);
    sun(g, {w * seq.between(0.2, 0.8), h * seq.between(0.2, 0.35)}, std::min(w, h) * 0.05, sky);
    Color deep = Color::hsb(seq.between(0.38, 0.5), 0.55, 0.18);
    for (int layer = 0; layer < 4; ++layer) {
        double t = layer / 3.0;
        Color c = mix(mix(sky.horizon, deep, 0.55), deep, t);
        // Hills step down from 0.55h to 0.94h.
        double ground = h * (0.55 + 0.13 * layer);
        auto hill = ridge(w, ground, h * 0.03, seq, 0.3);
        g.setFillColor(c);
        g.fillPath(below(hill, h));
        // Starts and ends beyond the edges so that trees are cut by the frame. Spacing doubles
        // from the back layer to the front, where the trees are also larger.
        for (double x = seq.between(-10, 10); x < w + 10; x += seq.between(8, 22) * (1 + t)) {
            double th = h * seq.between(0.08, 0.16) * (0.7 + 0.6 * t);
            double y = ground + seq.between(-0.01, 0.02) * h;
            ui::BezierPath tree;
            // Three overlapping triangles, each lower and wider than the last. They are wound the
            // same way, so the overlaps stay solid under the winding rule.
            for (int tier = 0; tier < 3; ++tier) {
                double top = y - th + tier * th * 0.25, bottom = y - th * 0.35 + tier * th * 0.3;
                double half = th * (0.12 + tier * 0.06);
                tree.moveTo({x, top});
                tree.lineTo({x + half, bottom});
                tree.lineTo({x - half, bottom});
                tree.close();
            }
            g.fillPath(tree);
        }
        // A thin mist over this layer's trees and hill; the next layer is painted over it.
        paint::linearGradient(g, ui::BezierPath::rect(Rect(0, ground - h * 0.05, w, h * 0.1)), {0, ground - h * 0.05},
                              {0, ground + h * 0.05},
                              {{0, sky.horizon.withAlpha(0)}, {0.5, sky.horizon.withAlpha(0.1)}, {1, sky.horizon.withAlpha(0)}});
    }
}

}  // namespace

// Every painter may draw past the edges, so the clip holds the picture to its area, and the saved
// state keeps colours and line settings from leaking to the caller.
void paintScene(ui::GraphicsContext& g, double w, double h, uint32_t variant) {
    paint::Sequence seq(variant * 7919u + 17u);
    int mood = int(variant / kSceneKinds);
    g.saveState();
    g.clipToRect(Rect(0, 0, w, h));
    switch (variant % kSceneKinds) {
        case 0: mountains(g, w, h, seq, mood); break;
        // The offset of 2 makes the first sea a dusk one instead of dawn.
        case 1: sea(g, w, h, seq, mood + 2); break;
        case 2: city(g, w, h, seq, mood); break;
        case 3: clouds(g, w, h, seq, mood); break;
        case 4: aurora(g, w, h, seq, mood); break;
        case 5: dunes(g, w, h, seq, mood); break;
        case 6: lowPoly(g, w, h, seq, mood); break;
        case 7: forest(g, w, h, seq, mood); break;
        case 8: waves(g, w, h, seq, mood); break;
        default: bokeh(g, w, h, seq, mood); break;
    }
    g.restoreState();
}

void paintBlossoms(ui::GraphicsContext& g, double w, double h, uint32_t seed) {
    paint::Sequence seq(seed * 104729u + 3u);
    double leaf = seq.between(0.25, 0.4);
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, w, h)), {0, 0}, {w * 0.4, h},
                          {{0, Color::hsb(leaf, 0.45, 0.6)}, {1, Color::hsb(leaf + 0.05, 0.6, 0.25)}});
    for (int i = 0; i < 40; ++i)  // the blurred garden behind
        paint::radialGlow(g, {seq.next() * w, seq.next() * h}, std::min(w, h) * seq.between(0.05, 0.18),
                          Color::hsb(seq.next() < 0.7 ? leaf + seq.between(-0.05, 0.05) : seq.between(0.9, 1.0), 0.4,
                                     seq.between(0.6, 1), seq.between(0.15, 0.35)));
    // Picked once, so all the flowers share a colour, either pink or yellow to orange.
    double petalHue = seq.next() < 0.5 ? seq.between(0.9, 0.98) : seq.between(0.1, 0.15);
    int flowers = 5 + int(seq.next() * 3);
    for (int f = 0; f < flowers; ++f) {
        Point c{seq.between(0.12, 0.88) * w, seq.between(0.15, 0.85) * h};
        double r = std::min(w, h) * seq.between(0.07, 0.14);
        g.setStrokeColor(Color::hsb(leaf, 0.6, 0.35));
        g.setLineWidth(r * 0.08);
        // The stem goes first so that the petals cover its top; it runs to the bottom edge with a
        // slight lean.
        g.strokeLine({c.x, c.y + r * 0.5}, {c.x + seq.between(-0.3, 0.3) * r, h});
        int petals = 5 + int(seq.next() * 2);
        double turn = seq.next() * M_PI;
        for (int k = 0; k < petals; ++k) {
            g.saveState();
            // Moving the origin to the flower's centre before turning lets every petal be drawn as
            // the same upright oval. Five petals are 72 degrees apart.
            g.translate(c.x, c.y);
            g.rotate(turn + 2 * M_PI * k / petals);
            auto petal = ui::BezierPath::ovalInRect(Rect(-r * 0.32, -r, r * 0.64, r));
            paint::linearGradient(g, petal, {0, -r}, {0, 0},
                                  {{0, Color::hsb(petalHue, 0.18, 1)}, {1, Color::hsb(petalHue, 0.6, 0.92)}});
            g.restoreState();
        }
        paint::radialGlow(g, c, r * 0.35, Color::rgb(255, 220, 90));
        g.setFillColor(Color::rgb(240, 170, 40));
        for (int k = 0; k < 8; ++k) {
            double a = 2 * M_PI * k / 8;
            g.fillEllipse(Rect(c.x + r * 0.18 * std::cos(a) - 1.5, c.y + r * 0.18 * std::sin(a) - 1.5, 3, 3));
        }
    }
}

// Paints the land once into its own image and draws it twice, upright and mirrored, so the
// reflection matches exactly. The image uses the scale of `g` to keep the same sharpness.
void paintLake(ui::GraphicsContext& g, double w, double h, uint32_t seed) {
    double horizon = h * 0.55;
    auto land = ui::Image::draw({w, horizon}, g.scale(), [&](ui::GraphicsContext& t) {
        paint::Sequence seq(seed * 15485863u + 5u);
        // The mountains are laid out for a height a quarter larger than the image, so their lowest
        // fifth is cut off at the shore.
        mountains(t, w, horizon * 1.25, seq, int(seed % 5));
    }, true);
    g.drawImage(*land, Rect(0, 0, w, horizon));
    g.saveState();
    // Together these map y to 2 × horizon - y, leaving the shoreline in place: with h = 1000 the
    // shore is at 550, and a peak at 300 is reflected at 800.
    g.translate(0, 2 * horizon);
    g.scaleBy(1, -1);
    g.drawImage(*land, Rect(0, 0, w, horizon), ui::BlendMode::Normal, 0.85);
    g.restoreState();
    paint::linearGradient(g, ui::BezierPath::rect(Rect(0, horizon, w, h - horizon)), {0, horizon}, {0, h},
                          {{0, Color::hsb(0.6, 0.5, 0.3, 0.25)}, {1, Color::hsb(0.6, 0.6, 0.15, 0.6)}});
    // A separate sequence, so changes to the mountains leave the ripples as they are.
    paint::Sequence ripples(seed);
    for (int i = 0; i < 120; ++i) {
        double t = ripples.next();
        g.setFillColor(Color::whiteColor().withAlpha(0.12));
        g.fillRect(Rect(ripples.next() * w, horizon + (h - horizon) * t, w * ripples.between(0.03, 0.12), 1 + t));
    }
}

}  // namespace resgen
