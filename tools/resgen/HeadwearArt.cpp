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

const Color kGold = Color::rgb(246, 196, 64);
const Color kDeepGold = Color::rgb(205, 140, 30);

void sparkle(ui::GraphicsContext& g, Point c, double size, double phase) {
    double twinkle = 0.5 + 0.5 * std::sin(phase * 2 * M_PI);
    g.setFillColor(Color::whiteColor().withAlpha(0.35 + 0.65 * twinkle));
    g.fillPath(paint::star(c, size * (0.6 + 0.4 * twinkle), size * 0.2, 4, phase * M_PI / 2));
}

void crown(ui::GraphicsContext& g, double phase, const Color& top, const Color& base, bool plumes) {
    if (plumes) {
        for (double i = -2; i <= 2; ++i) {
            ui::BezierPath feather;
            double sway = 2 * std::sin((phase + i * 0.1) * 2 * M_PI);
            feather.moveTo({50 + i * 7, 26});
            feather.quadCurveTo({50 + i * 13 + sway, 4 + std::abs(i) * 3}, {50 + i * 4 - 6, 10});
            feather.quadCurveTo({50 + i * 7, 26}, {50 + i * 12 + 6, 12});
            paint::linearGradient(g, feather, {50, 4}, {50, 26}, {{0, Color::rgb(255, 120, 60)}, {1, Color::rgb(220, 40, 40)}});
        }
    }
    ui::BezierPath body;
    body.moveTo({28, 36});
    body.lineTo({26, 14});
    body.lineTo({37, 24});
    body.lineTo({50, 8});
    body.lineTo({63, 24});
    body.lineTo({74, 14});
    body.lineTo({72, 36});
    body.close();
    paint::linearGradient(g, body, {50, 8}, {50, 36}, {{0, top}, {1, base}});
    body.setLineWidth(1.2);
    body.setLineJoin(ui::LineJoin::Round);
    g.setStrokeColor(base);
    g.strokePath(body);
    g.setFillColor(Color::rgb(220, 50, 70));
    g.fillEllipse(Rect(46.5, 26, 7, 7));
    g.setFillColor(Color::rgb(70, 130, 230));
    g.fillEllipse(Rect(34, 28, 5, 5));
    g.fillEllipse(Rect(61, 28, 5, 5));
    sparkle(g, {50, 8}, 5, phase);
    sparkle(g, {26, 14}, 3.5, phase + 0.33);
    sparkle(g, {74, 14}, 3.5, phase + 0.66);
}

void bamboo(ui::GraphicsContext& g, double phase) {
    for (int i = 0; i < 7; ++i) {
        double angle = -M_PI * (0.1 + 0.8 * i / 6.0);
        double sway = 0.08 * std::sin((phase + i * 0.14) * 2 * M_PI);
        Point root{50 + 26 * std::cos(angle), 40 + 22 * std::sin(angle)};
        g.saveState();
        g.translate(root.x, root.y);
        g.rotate(angle + M_PI / 2 + sway);
        auto leaf = ui::BezierPath::ovalInRect(Rect(-4, -18, 8, 20));
        paint::linearGradient(g, leaf, {0, -18}, {0, 2}, {{0, Color::rgb(150, 210, 90)}, {1, Color::rgb(60, 140, 60)}});
        g.restoreState();
    }
    auto band = ui::BezierPath::arc({50, 42}, 25, M_PI * 1.05, M_PI * 1.95, true);
    band.setLineWidth(3);
    band.setLineCap(ui::LineCap::Round);
    g.setStrokeColor(Color::rgb(110, 80, 40));
    g.strokePath(band);
}

void bunnyEars(ui::GraphicsContext& g, double phase) {
    for (int side : {-1, 1}) {
        double tilt = side * (0.25 + 0.08 * std::sin((phase + (side > 0 ? 0.25 : 0)) * 2 * M_PI));
        g.saveState();
        g.translate(50 + side * 13, 34);
        g.rotate(tilt);
        g.setFillColor(Color::whiteColor());
        g.fillEllipse(Rect(-7, -32, 14, 36));
        g.setFillColor(Color::rgb(250, 170, 190));
        g.fillEllipse(Rect(-3.5, -27, 7, 26));
        g.restoreState();
    }
    g.setFillColor(Color::rgb(250, 120, 160));
    g.fillEllipse(Rect(44, 28, 12, 8));
}

void halo(ui::GraphicsContext& g, double phase) {
    double lift = 2 * std::sin(phase * 2 * M_PI);
    paint::radialGlow(g, {50, 18 + lift}, 30, kGold.withAlpha(0.35));
    auto ring = ui::BezierPath::ovalInRect(Rect(24, 11 + lift, 52, 14));
    ring.setLineWidth(4);
    g.setStrokeColor(kGold);
    g.strokePath(ring);
    sparkle(g, {26 + 48 * phase, 18 + lift}, 4, phase);
}

void rainbowHorn(ui::GraphicsContext& g, double phase) {
    ui::BezierPath horn;
    horn.moveTo({43, 38});
    horn.lineTo({50, 2});
    horn.lineTo({57, 38});
    horn.close();
    double s = phase * 0.3;
    paint::linearGradient(g, horn, {50, 2}, {50, 38},
                          {{0, Color::hsb(0.0 + s, 0.5, 1)}, {0.25, Color::hsb(0.15 + s, 0.5, 1)}, {0.5, Color::hsb(0.35 + s, 0.5, 1)},
                           {0.75, Color::hsb(0.6 + s, 0.5, 1)}, {1, Color::hsb(0.8 + s, 0.5, 1)}});
    g.setStrokeColor(Color::whiteColor().withAlpha(0.8));
    g.setLineWidth(1);
    for (double y : {12.0, 21.0, 30.0}) g.strokeLine({50 - (y - 2) * 7 / 36 + 1, y + 2}, {50 + (y - 2) * 7 / 36 - 1, y - 2});
    sparkle(g, {50, 4}, 5, phase);
}

void goldIngot(ui::GraphicsContext& g, double phase) {
    double bob = 2 * std::sin(phase * 2 * M_PI);
    g.saveState();
    g.translate(0, bob);
    paint::linearGradient(g, ui::BezierPath::ovalInRect(Rect(37, 8, 26, 20)), {50, 8}, {50, 28},
                          {{0, Color::rgb(255, 230, 120)}, {1, kDeepGold}});
    ui::BezierPath boat;
    boat.moveTo({24, 18});
    boat.quadCurveTo({50, 24}, {36, 24});
    boat.quadCurveTo({76, 18}, {64, 24});
    boat.quadCurveTo({50, 38}, {72, 34});
    boat.quadCurveTo({24, 18}, {28, 34});
    boat.close();
    paint::linearGradient(g, boat, {50, 18}, {50, 38}, {{0, kGold}, {1, kDeepGold}});
    g.restoreState();
    sparkle(g, {66, 10 + bob}, 4, phase);
}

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
            double phase = double(i - 1) / kHeadwearFrames;
            auto frame = ui::Image::draw({kHeadwearSide, kHeadwearSide}, 1, [&](ui::GraphicsContext& g) { draw(g, phase); });
            char name[96];
            std::snprintf(name, sizeof name, "%s_%02d.png", tag.c_str(), i);
            out.writePNG(name, frame);
        }
    }
}

}  // namespace resgen
