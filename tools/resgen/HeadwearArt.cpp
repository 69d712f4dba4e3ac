/*
 * Draws looping animation frames of headwear and writes them as numbered PNGs for the distinct
 * headwear tags found in the cards. A table maps a tag to a drawing function, which gets a context
 * and a phase and keeps no state, so a frame depends on its phase alone. Movements either complete
 * whole cycles over the loop or are pulses that start and end at rest, so the last frame leads
 * back into the first. The drawings use fixed coordinates centred on x = 50 and do not scale with
 * the frame side.
 */
#include "tools/resgen/HeadwearArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

using ui::Color;
using ui::Point;
using ui::Rect;
using Wear = std::function<void(ui::GraphicsContext&, double phase)>;  // phase 0…1 over the loop

const Color kGold = Color::rgb(250, 200, 60);
const Color kDeepGold = Color::rgb(196, 128, 24);
const Color kLightGold = Color::rgb(255, 240, 170);

// 0 outside [from, to], rising to 1 and back inside it: one short movement within the loop.
double pulse(double phase, double from, double to) {
    // `from` must be less than `to`, since their difference is the divisor below. For a window of
    // 0.1 to 0.4, phase 0.25 gives the peak of 1.
    if (phase < from || phase > to) return 0;
    return std::sin(M_PI * (phase - from) / (to - from));
}

void sparkle(ui::GraphicsContext& g, Point c, double size, double strength) {
    // Without this cut-off a resting sparkle would still show, because the opacity below starts at
    // 0.25. At strength 0.5 the opacity is 0.75 and the arms are 0.675 of `size`.
    if (strength <= 0.02) return;
    g.setFillColor(Color::whiteColor().withAlpha(std::min(1.0, 0.25 + strength)));
    g.fillPath(paint::star(c, size * (0.35 + 0.65 * strength), size * 0.18, 4));
}

// A bright diagonal band sweeping across `shape` while phase runs from `from` to `to`.
void glint(ui::GraphicsContext& g, const ui::BezierPath& shape, const Rect& box, double phase, double from, double to) {
    if (phase < from || phase > to) return;
    double t = (phase - from) / (to - from);
    // The band travels 1.8 box widths, starting 0.4 of a width before the left edge. For the
    // crown's box, from 25 to 75, x runs from 5 to 95, so the light enters and leaves outside the
    // shape instead of popping up on it.
    double x = box.origin.x - box.size.width * 0.4 + t * box.size.width * 1.8;
    g.saveState();
    g.clipToPath(shape);
    ui::BezierPath band;
    band.moveTo({x, box.origin.y - 2});
    band.lineTo({x + 9, box.origin.y - 2});
    band.lineTo({x + 1, box.origin.y + box.size.height + 2});
    band.lineTo({x - 8, box.origin.y + box.size.height + 2});
    band.close();
    g.setFillColor(Color::whiteColor().withAlpha(0.75));
    g.fillPath(band);
    g.restoreState();
}

// The shape is copied, so the caller can go on using its path with its own line settings.
void outlined(ui::GraphicsContext& g, ui::BezierPath shape, const Color& edge, double width) {
    shape.setLineWidth(width);
    shape.setLineJoin(ui::LineJoin::Round);
    g.setStrokeColor(edge);
    g.strokePath(shape);
}

void gem(ui::GraphicsContext& g, Point c, double r, const Color& colour) {
    g.setFillColor(colour);
    g.fillEllipse(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
    g.setFillColor(Color::whiteColor().withAlpha(0.8));
    g.fillEllipse(Rect(c.x - r * 0.55, c.y - r * 0.6, r * 0.6, r * 0.5));
}

// A crown that glints: a light sweeps across it, then its three points twinkle in turn.
void crown(ui::GraphicsContext& g, double phase, const Color& top, const Color& base, bool plumes) {
    // One whole sine cycle per loop; the plumed crown stays still and leaves the movement to its
    // flames.
    double bob = plumes ? 0 : 0.8 * std::sin(phase * 2 * M_PI);
    g.saveState();
    g.translate(0, bob);
    if (plumes) {
        // Phoenix plumes flicker like flames.
        for (int i = -2; i <= 2; ++i) {
            // Two whole flickers fit in a loop, and the offset of 0.37 keeps neighbouring plumes
            // out of step. The factor runs from 0.5 to 1, so the middle plume is between 10 and 20
            // high.
            double flick = 0.75 + 0.25 * std::sin((phase * 2 + i * 0.37) * 2 * M_PI);
            double height = (20 - std::abs(i) * 3) * flick;
            double x = 50 + i * 8.5;
            ui::BezierPath flame;
            flame.moveTo({x - 5, 22});
            flame.curveTo({x + i * 1.5, 22 - height}, {x - 6, 14}, {x - 3 + i, 22 - height * 0.7});
            flame.curveTo({x + 5, 22}, {x + 3 + i, 22 - height * 0.7}, {x + 6, 14});
            flame.close();
            paint::linearGradient(g, flame, {x, 22 - height}, {x, 22},
                                  {{0, Color::rgb(255, 236, 120)}, {0.45, Color::rgb(255, 140, 40)}, {1, Color::rgb(215, 40, 40)}});
        }
    }
    ui::BezierPath body;
    body.moveTo({29, 37});
    body.lineTo({25, 15});
    body.lineTo({37.5, 25});
    body.lineTo({50, 9});
    body.lineTo({62.5, 25});
    body.lineTo({75, 15});
    body.lineTo({71, 37});
    body.close();
    paint::linearGradient(g, body, {50, 9}, {50, 37}, {{0, top}, {0.7, kGold}, {1, base}});
    // Drawn before the edge, band and gems, so the light passes behind them and the outline stays
    // crisp.
    glint(g, body, Rect(25, 9, 50, 28), phase, 0.0, 0.45);
    outlined(g, body, base, 1.3);
    auto band = ui::BezierPath::roundedRect(Rect(28, 31, 44, 7), 2);
    paint::linearGradient(g, band, {50, 31}, {50, 38}, {{0, kLightGold}, {1, base}});
    outlined(g, band, base, 1);
    gem(g, {50, 25}, 3.6, Color::rgb(225, 45, 75));
    gem(g, {38, 29}, 2.4, Color::rgb(60, 130, 235));
    gem(g, {62, 29}, 2.4, Color::rgb(60, 130, 235));
    for (int i = 0; i < 3; ++i) {
        Point tip = i == 0 ? Point{50, 8} : i == 1 ? Point{25, 14} : Point{75, 14};
        g.setFillColor(kLightGold);
        g.fillEllipse(Rect(tip.x - 2.2, tip.y - 2.2, 4.4, 4.4));
        // The twinkles begin as the glint ends, at 0.45, and go centre, left, right. Their windows
        // overlap (0.45 to 0.67, 0.57 to 0.79, 0.69 to 0.91), and the crown then rests until the
        // loop restarts.
        sparkle(g, tip, 7, pulse(phase, 0.45 + i * 0.12, 0.67 + i * 0.12));
    }
    g.restoreState();
}

// Bamboo leaves around a woven band, swaying in a breeze that runs along them.
void bamboo(ui::GraphicsContext& g, double phase) {
    for (int i = 0; i < 9; ++i) {
        // The leaves spread over the upper side from about 14 degrees above level on the right to
        // the same on the left.
        double angle = -M_PI * (0.08 + 0.84 * i / 8.0);
        // Each leaf lags the one before it by 0.08 of a loop, so the sway travels from right to
        // left.
        double sway = 0.22 * std::sin((phase - i * 0.08) * 2 * M_PI);
        Point root{50 + 25 * std::cos(angle), 40 + 21 * std::sin(angle)};
        g.saveState();
        g.translate(root.x, root.y);
        // A leaf is drawn pointing up; the added quarter turn makes it point outwards from its
        // root, so the top leaf, at -pi/2, gets no turn but the sway.
        g.rotate(angle + M_PI / 2 + sway);
        ui::BezierPath leaf;
        double length = i % 2 ? 17 : 22;
        leaf.moveTo({0, 2});
        leaf.quadCurveTo({0, -length}, {-6, -length * 0.45});
        leaf.quadCurveTo({0, 2}, {6, -length * 0.45});
        leaf.close();
        paint::linearGradient(g, leaf, {0, -length}, {0, 2},
                              {{0, Color::rgb(170, 225, 100)}, {1, Color::rgb(50, 135, 60)}});
        g.setStrokeColor(Color::rgb(40, 110, 50).withAlpha(0.7));
        g.setLineWidth(0.8);
        g.strokeLine({0, 0}, {0, -length * 0.8});
        g.restoreState();
    }
    auto band = ui::BezierPath::arc({50, 42}, 25, M_PI * 1.04, M_PI * 1.96, true);
    band.setLineWidth(4.5);
    band.setLineCap(ui::LineCap::Round);
    g.setStrokeColor(Color::rgb(120, 170, 70));
    g.strokePath(band);
    // The knots use the band's own centre and radius, so they must be changed together with it.
    for (double a = 1.1; a < 1.95; a += 0.12) {
        Point p{50 + 25 * std::cos(M_PI * a), 42 + 25 * std::sin(M_PI * a)};
        g.setFillColor(Color::rgb(70, 120, 40));
        g.fillEllipse(Rect(p.x - 1, p.y - 1, 2, 2));
    }
}

// Rabbit ears that twitch: the right one flicks, then the left, then both rest.
void bunnyEars(ui::GraphicsContext& g, double phase) {
    for (int side : {-1, 1}) {
        double twitch = side > 0 ? pulse(phase, 0.1, 0.4) : pulse(phase, 0.55, 0.8) * 0.8;
        // At rest an ear leans 0.22 outwards. A full twitch takes the right one to 0.67 and the
        // left, at 0.8 strength, to 0.58, while the ear shortens by up to 18 percent.
        double tilt = side * (0.22 + 0.45 * twitch);
        double droop = 1 - 0.18 * twitch;
        g.saveState();
        g.translate(50 + side * 13, 36);
        g.rotate(tilt);
        auto outer = ui::BezierPath::ovalInRect(Rect(-7.5, -34 * droop, 15, 38 * droop));
        g.setFillColor(Color::whiteColor());
        g.fillPath(outer);
        outlined(g, outer, Color::rgb(215, 200, 210), 1.2);
        auto inner = ui::BezierPath::ovalInRect(Rect(-3.8, -29 * droop, 7.6, 27 * droop));
        paint::linearGradient(g, inner, {0, -29}, {0, 0}, {{0, Color::rgb(255, 190, 205)}, {1, Color::rgb(245, 140, 170)}});
        g.restoreState();
    }
    auto bow = ui::BezierPath::ovalInRect(Rect(43, 30, 14, 9));
    paint::linearGradient(g, bow, {50, 30}, {50, 39}, {{0, Color::rgb(255, 140, 175)}, {1, Color::rgb(230, 80, 130)}});
}

// A halo that turns: a bright arc runs round the ring and small lights orbit it.
void halo(ui::GraphicsContext& g, double phase) {
    const Point c{50, 16};
    const double rx = 26, ry = 7.5;
    paint::radialGlow(g, c, 32, kGold.withAlpha(0.28 + 0.08 * std::sin(phase * 2 * M_PI)));
    const int segments = 48;
    for (int k = 0; k < segments; ++k) {
        double a0 = 2 * M_PI * k / segments, a1 = 2 * M_PI * (k + 1) / segments;
        // Brightest where the segment's angle matches the phase, so the highlight makes one round
        // per loop. At most the colour is (255, 245, 210) and at least (200, 140, 30), within the
        // channel range.
        double light = 0.5 + 0.5 * std::cos((a0 + a1) / 2 - 2 * M_PI * phase);
        double depth = 0.5 + 0.5 * std::sin((a0 + a1) / 2);  // 1 at the front
        g.setStrokeColor(Color::rgb(200 + 55 * light, 140 + 105 * light, 30 + 180 * light));
        g.setLineWidth(3 + 1.6 * depth);
        g.setLineCap(ui::LineCap::Round);
        g.strokeLine({c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)}, {c.x + rx * std::cos(a1), c.y + ry * std::sin(a1)});
    }
    for (int k = 0; k < 3; ++k) {
        // The lights are a third of a turn apart and move at the highlight's pace, so the first
        // one stays on the brightest point.
        double a = 2 * M_PI * (phase + k / 3.0);
        double depth = 0.5 + 0.5 * std::sin(a);
        sparkle(g, {c.x + rx * std::cos(a), c.y + ry * std::sin(a)}, 4 + 3 * depth, 0.3 + 0.7 * depth);
    }
}

// A unicorn horn whose rainbow flows upwards, with a glint and a twinkle at its tip.
void rainbowHorn(ui::GraphicsContext& g, double phase) {
    ui::BezierPath horn;
    horn.moveTo({42, 39});
    horn.quadCurveTo({50, 2}, {44, 20});
    horn.quadCurveTo({58, 39}, {56, 20});
    horn.close();
    paint::Stops stops;
    for (int i = 0; i <= 6; ++i) {
        // Adding the phase moves each hue towards the top of the horn. A full loop adds one whole
        // turn of hue, so the colours meet again, and fmod keeps the value below 1.
        double hue = std::fmod(i / 6.0 * 0.85 + phase, 1.0);
        stops.push_back({i / 6.0, Color::hsb(hue, 0.55, 1)});
    }
    paint::linearGradient(g, horn, {50, 2}, {50, 39}, stops);
    g.saveState();
    g.clipToPath(horn);
    g.setStrokeColor(Color::whiteColor().withAlpha(0.85));
    g.setLineWidth(1.3);
    for (double y : {11.0, 19.0, 27.0, 35.0}) g.strokeLine({40, y + 3}, {60, y - 3});
    g.restoreState();
    glint(g, horn, Rect(42, 2, 16, 37), phase, 0.5, 0.8);
    outlined(g, horn, Color::rgb(200, 150, 220), 1);
    // The windows overlap, so one twinkle is still fading when the next begins.
    sparkle(g, {50, 3}, 7, pulse(phase, 0.0, 0.45));
    sparkle(g, {37, 14}, 4, pulse(phase, 0.3, 0.7));
    sparkle(g, {63, 22}, 4, pulse(phase, 0.6, 1.0));
}

// A gold ingot that bobs and rocks, catching the light on each rise.
void goldIngot(ui::GraphicsContext& g, double phase) {
    double bob = 2.2 * std::sin(phase * 2 * M_PI);
    g.saveState();
    // Moving to (50, 24) and back makes the ingot rock about its own middle instead of the canvas
    // corner.
    g.translate(50, 24 + bob);
    g.rotate(0.08 * std::sin(phase * 2 * M_PI + 1));
    g.translate(-50, -24);
    auto dome = ui::BezierPath::ovalInRect(Rect(37, 9, 26, 20));
    paint::linearGradient(g, dome, {50, 9}, {50, 29}, {{0, kLightGold}, {1, kDeepGold}});
    ui::BezierPath boat;
    boat.moveTo({22, 17});
    boat.quadCurveTo({50, 24}, {36, 25});
    boat.quadCurveTo({78, 17}, {64, 25});
    boat.quadCurveTo({50, 39}, {74, 35});
    boat.quadCurveTo({22, 17}, {26, 35});
    boat.close();
    paint::linearGradient(g, boat, {50, 17}, {50, 39}, {{0, kLightGold}, {0.4, kGold}, {1, kDeepGold}});
    glint(g, boat, Rect(22, 17, 56, 22), phase, 0.1, 0.5);
    glint(g, dome, Rect(37, 9, 26, 20), phase, 0.15, 0.5);
    outlined(g, boat, Color::rgb(170, 105, 20), 1.1);
    outlined(g, dome, Color::rgb(170, 105, 20), 1);
    g.restoreState();
    // The canvas is restored by now, so the bob is added by hand; the sparkles rise and sink with
    // the ingot but do not rock with it.
    sparkle(g, {68, 10 + bob}, 6, pulse(phase, 0.45, 0.8));
    sparkle(g, {31, 14 + bob}, 4, pulse(phase, 0.6, 0.95));
}

// Built once, on the first call, and not changed after, so iterators and references into it stay
// valid between calls. The "crown" entry must stay, because it is the fallback for unknown tags.
const std::map<std::string, Wear>& wears() {
    static const std::map<std::string, Wear> table = {
        {"crown", [](auto& g, double p) { crown(g, p, Color::rgb(255, 226, 110), kDeepGold, false); }},
        {"phoenix_crown", [](auto& g, double p) { crown(g, p, Color::rgb(255, 190, 80), Color::rgb(200, 60, 40), true); }},
        {"bamboo", bamboo},
        {"bunny_ears", bunnyEars},
        {"halo", halo},
        {"rainbow_horn", rainbowHorn},
        {"gold_ingot", goldIngot},
    };
    return table;
}

}  // namespace

std::vector<std::string> headwearTags(const std::vector<CardEntry>& cards) {
    std::vector<std::string> tags;
    // Tags keep the order in which the cards first name them, and cards sharing a tag yield one
    // set of frames.
    for (const auto& card : cards)
        if (card.skillCategory == kHeadwearCategory && !card.skillResult.empty() &&
            std::find(tags.begin(), tags.end(), card.skillResult) == tags.end())
            tags.push_back(card.skillResult);
    return tags;
}

void makeHeadwearArt(BundleWriter& out, const std::vector<CardEntry>& cards) {
    for (const auto& tag : headwearTags(cards)) {
        auto wear = wears().find(tag);
        // A tag without its own drawing still gets a crown rather than no frames at all.
        const Wear& draw = wear != wears().end() ? wear->second : wears().at("crown");
        for (int i = 1; i <= kHeadwearFrames; ++i) {
            // File numbers start at 1 but the phase starts at 0 and stops one step short of 1; a
            // frame at phase 1 would repeat the first and make the loop stall.
            double phase = double(i - 1) / kHeadwearFrames;
            auto frame = ui::Image::draw({kHeadwearSide, kHeadwearSide}, 1, [&](ui::GraphicsContext& g) { draw(g, phase); });
            char name[96];
            std::snprintf(name, sizeof name, "%s_%02d.png", tag.c_str(), i);
            out.writePNG(name, frame);
        }
    }
}

}  // namespace resgen
