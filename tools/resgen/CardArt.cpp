/*
 * Paints the card pictures and hands them to the BundleWriter: the back, a round figure for an
 * unknown card, then a figure and a face for each catalogue entry. A card's category and number
 * choose its Palette, its name chooses the character, and medallion() joins the two for figure and
 * face alike. Measures are in points on canvases of scale 2, so a face of 128 by 141 becomes 256
 * by 282 pixels. The results of the writes are not looked at here, as the writer keeps note of
 * failures.
 */
#include "tools/resgen/CardArt.h"

#include <cmath>
#include <map>
#include <string>

#include "platform/ui/image/Image.h"
#include "tools/resgen/CardFigures.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

// Each skill kind has a colour family (clearing: teal, headwear: amber, voice: violet,
// titles: rose); cards of a kind step through nearby hues so they look related yet distinct.
struct Palette {
    // Both run from 0 to 1. The four tones share the hue and differ in brightness and in their
    // part of the saturation: at 0.8, light() uses 0.176, mid() 0.6, and deep() and ink() all of
    // it.
    double hue = 0, saturation = 0;
    ui::Color light(double b = 0.98) const { return ui::Color::hsb(hue, saturation * 0.22, b); }
    ui::Color mid() const { return ui::Color::hsb(hue, saturation * 0.75, 0.9); }
    ui::Color deep() const { return ui::Color::hsb(hue, saturation, 0.55); }
    ui::Color ink() const { return ui::Color::hsb(hue, saturation, 0.26); }
};

// Hues are parts of the colour circle: 0.47 is about 169 degrees.
double baseHue(int64_t category) {
    switch (category) {
        case 1: return 0.47;
        case 2: return 0.105;
        case 3: return 0.74;
        case 4: return 0.965;
        default: return 0.6;
    }
}

Palette paletteFor(const CardEntry* card, int indexInCategory) {
    // A null card or a category outside 1 to 4 gets a bluish grey. The null test has to come
    // first, since the others read the card.
    if (!card || card->skillCategory < 1 || card->skillCategory > 4) return {0.6, 0.12};
    // The whole-number division steps outwards in pairs: index 0 keeps the base hue, 1 and 2 lie
    // 0.012 above and below it, 3 and 4 lie 0.024 away, 5 and 6 lie 0.036 away. The index is the
    // card number modulo 7, so two cards of a category whose numbers differ by 7 share a hue.
    double hue = baseHue(card->skillCategory) + (indexInCategory % 2 ? 1 : -1) * 0.012 * ((indexInCategory + 1) / 2);
    // Wraps the hue into 0 to 1: category 4 with index 5 gives 0.965 + 0.036 = 1.001, which
    // becomes 0.001.
    return {hue - std::floor(hue), 0.8};
}

// Position of a card among the cards of its kind, by number.
int indexInCategory(const CardEntry* card) { return card ? int(card->cardNo % 7) : 0; }

const ui::Color kGold = ui::Color::rgb(255, 206, 84);

void sunburst(ui::GraphicsContext& g, ui::Point centre, double radius, int rays, const ui::Color& color) {
    ui::BezierPath p;
    for (int i = 0; i < rays; ++i) {
        // A ray fills half of its share of the circle, so rays and gaps are equally wide: 11.25
        // degrees each for 16 rays.
        double a0 = 2 * M_PI * i / rays, a1 = a0 + M_PI / rays;
        p.moveTo(centre);
        p.lineTo({centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)});
        p.lineTo({centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)});
        p.close();
    }
    g.setFillColor(color);
    // All rays are filled as one path. The radius may pass the edge of the shape behind, so
    // callers clip first.
    g.fillPath(p);
}

// The character on a lit disc with a double ring: shared by the figure and the face's medallion.
void medallion(ui::GraphicsContext& g, const ui::Rect& box, const ui::ImagePtr& character, const Palette& palette) {
    auto disc = ui::BezierPath::ovalInRect(box);
    paint::linearGradient(g, disc, box.origin, {box.origin.x, box.origin.y + box.size.height},
                          {{0, palette.light(1)}, {1, ui::Color::hsb(palette.hue, palette.saturation * 0.45, 0.93)}});
    g.saveState();
    // Keeps the rays inside the disc, as their radius is the full width of the box.
    g.clipToPath(disc);
    // The light sits at 42% of the height, a little above the middle.
    ui::Point centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height * 0.42};
    sunburst(g, centre, box.size.width, 16, ui::Color::whiteColor().withAlpha(0.35));
    paint::radialGlow(g, centre, box.size.width * 0.45, ui::Color::whiteColor().withAlpha(0.8));
    // Without a character the lit disc and its rings are still painted.
    if (character) g.drawImage(*character, box.insetBy(box.size.width * 0.07, box.size.height * 0.07));
    g.restoreState();
    // Strokes straddle their path, so an inset of half the line puts the ring's outer edge on the
    // box. The white ring is centred at 1.5 lines, which leaves a narrow gap between the two: in a
    // box 88 wide the line is 3.08.
    double line = box.size.width * 0.035;
    auto outer = ui::BezierPath::ovalInRect(box.insetBy(line / 2, line / 2));
    outer.setLineWidth(line);
    g.setStrokeColor(palette.deep());
    g.strokePath(outer);
    auto inner = ui::BezierPath::ovalInRect(box.insetBy(line * 1.5, line * 1.5));
    inner.setLineWidth(line * 0.45);
    g.setStrokeColor(ui::Color::whiteColor().withAlpha(0.85));
    g.strokePath(inner);
}

// The 2 is the pixel scale and has to match the canvases below, or the character would be
// resampled more than needed.
ui::ImagePtr character(const CardEntry* card, double side) {
    return figures::character(card ? card->cardName : std::string(), side, 2);
}

}  // namespace

// Accepts null, unlike cardFace(), and then uses the neutral palette.
ui::ImagePtr cardFigure(const CardEntry* card) {
    Palette palette = paletteFor(card, indexInCategory(card));
    auto figure = character(card, kFigureSide);
    return ui::Image::draw({kFigureSide, kFigureSide}, 2, [&](ui::GraphicsContext& g) {
        // A margin of one point keeps the smoothed edge of the disc off the canvas border.
        medallion(g, ui::Rect(1, 1, kFigureSide - 2, kFigureSide - 2), figure, palette);
    });
}

ui::ImagePtr cardFace(const CardEntry& card) {
    const double w = kCardPictureWidth, h = kCardPictureHeight;
    Palette palette = paletteFor(&card, indexInCategory(&card));
    // Centred across the card, 18 + 92 + 18 = 128, and ending at y = 105, one point above the name
    // ribbon.
    const ui::Rect window(18, 13, 92, 92);
    auto figure = character(&card, window.size.width);
    return ui::Image::draw({w, h}, 2, [&](ui::GraphicsContext& g) {
        auto face = ui::BezierPath::roundedRect(ui::Rect(0, 0, w, h), 10);
        paint::linearGradient(g, face, {0, 0}, {w * 0.3, h},
                              {{0, palette.mid()}, {0.6, palette.deep()}, {1, palette.ink()}});
        g.saveState();
        // The rays are as long as the card is high and would otherwise spill into the rounded
        // corners.
        g.clipToPath(face);
        sunburst(g, {w / 2, window.origin.y + window.size.height / 2}, h, 24, ui::Color::whiteColor().withAlpha(0.07));
        paint::radialGlow(g, {w / 2, window.origin.y + window.size.height / 2}, w * 0.62,
                          ui::Color::whiteColor().withAlpha(0.35));
        g.restoreState();

        medallion(g, window, figure, palette);

        // Name ribbon: light text on the family's darkest tone, edged in gold.
        const ui::Rect ribbon(0, 106, w, 24);
        g.setFillColor(palette.ink());
        // A plain rectangle needs no clip here: it ends at y = 130, and the rounding of the lower
        // corners starts at 131.
        g.fillPath(ui::BezierPath::rect(ribbon));
        g.setFillColor(kGold.withAlpha(0.9));
        g.fillPath(ui::BezierPath::rect(ui::Rect(0, ribbon.origin.y, w, 1)));
        g.fillPath(ui::BezierPath::rect(ui::Rect(0, ribbon.origin.y + ribbon.size.height - 1, w, 1)));
        paint::centredText(g, card.cardName, ribbon, 14, true, ui::Color::whiteColor());

        // Number, top left.
        std::string number = "No." + std::string(card.cardNo < 10 ? "0" : "") + std::to_string(card.cardNo);
        // The radius is half the height, which makes both ends round.
        auto badge = ui::BezierPath::roundedRect(ui::Rect(5, 5, 34, 14), 7);
        g.setFillColor(palette.ink().withAlpha(0.85));
        g.fillPath(badge);
        paint::centredText(g, number, ui::Rect(5, 5, 34, 14), 8.5, true, ui::Color::whiteColor());

        // Level, top right: one to three gold stars.
        for (int i = 0; i < card.level; ++i) {
            // Counted from the right: the centres are at x = 117, 106 and 95. The step of 11 is
            // twice the outer radius, so neighbours do not overlap.
            ui::Point c{w - 11 - i * 11.0, 12};
            auto star = paint::star(c, 5.5, 2.4, 5);
            star.setLineWidth(1);
            g.setStrokeColor(palette.ink());
            // The dark outline goes first and the gold fill hides its inner half, so the star
            // keeps its size.
            g.strokePath(star);
            g.setFillColor(kGold);
            g.fillPath(star);
        }

        auto border = ui::BezierPath::roundedRect(ui::Rect(2.5, 2.5, w - 5, h - 5), 8);
        border.setLineWidth(1.2);
        // The highest level is also marked by a gold border.
        g.setStrokeColor(card.level >= 3 ? kGold : ui::Color::whiteColor().withAlpha(0.55));
        g.strokePath(border);
    });
}

ui::ImagePtr cardBack() {
    const double w = kCardPictureWidth, h = kCardPictureHeight;
    const ui::Color deep = ui::Color::hsb(0.62, 0.78, 0.52), ink = ui::Color::hsb(0.7, 0.72, 0.3);
    return ui::Image::draw({w, h}, 2, [&](ui::GraphicsContext& g) {
        auto back = ui::BezierPath::roundedRect(ui::Rect(0, 0, w, h), 10);
        paint::linearGradient(g, back, {0, 0}, {w * 0.4, h}, {{0, deep}, {1, ink}});
        g.saveState();
        g.clipToPath(back);
        // A fine diamond lattice over the whole back, as printed card backs have.
        ui::BezierPath lattice;
        // Each line runs h across and h down, so it lies at 45 degrees. Starting at -h lets the
        // first one reach the bottom left corner; without it a triangle there would stay empty.
        for (double x = -h; x < w + h; x += 12) {
            lattice.moveTo({x, 0});
            lattice.lineTo({x + h, h});
            lattice.moveTo({x, h});
            lattice.lineTo({x + h, 0});
        }
        lattice.setLineWidth(0.6);
        g.setStrokeColor(ui::Color::whiteColor().withAlpha(0.1));
        g.strokePath(lattice);
        // Still inside the clip, so it stays within the rounded card as the lattice does.
        paint::radialGlow(g, {w / 2, h / 2}, w * 0.55, ui::Color::whiteColor().withAlpha(0.28));
        g.restoreState();

        // The hint: a question mark in a gold ring, small stars above and below.
        const ui::Point centre{w / 2, h / 2};
        auto disc = ui::BezierPath::ovalInRect(ui::Rect(centre.x - 31, centre.y - 31, 62, 62));
        g.setFillColor(ink.withAlpha(0.55));
        g.fillPath(disc);
        disc.setLineWidth(2.5);
        g.setStrokeColor(kGold);
        g.strokePath(disc);
        auto ring = ui::BezierPath::ovalInRect(ui::Rect(centre.x - 26, centre.y - 26, 52, 52));
        ring.setLineWidth(0.8);
        g.setStrokeColor(kGold.withAlpha(0.7));
        g.strokePath(ring);
        // The box is one point higher than the ring's, which lifts the question mark slightly.
        paint::centredText(g, "?", ui::Rect(centre.x - 26, centre.y - 27, 52, 52), 38, true, kGold);
        // At 47 from the centre, the stars of radius 6 start at 41 and clear the gold ring, which
        // ends at 32.25.
        for (double dy : {-47.0, 47.0}) {
            g.setFillColor(kGold);
            g.fillPath(paint::star({centre.x, centre.y + dy}, 6, 2.4, 4));
            g.setFillColor(kGold.withAlpha(0.75));
            g.fillPath(paint::star({centre.x - 14, centre.y + dy}, 3, 1.2, 4));
            g.fillPath(paint::star({centre.x + 14, centre.y + dy}, 3, 1.2, 4));
        }

        auto frame = ui::BezierPath::roundedRect(ui::Rect(6, 6, w - 12, h - 12), 6);
        frame.setLineWidth(1.4);
        g.setStrokeColor(kGold.withAlpha(0.85));
        g.strokePath(frame);
        // Two points wide at an inset of 1, so the line covers exactly the outermost two points.
        // The radius of 9 is the back's 10 less the inset, which keeps the corners parallel.
        auto edge = ui::BezierPath::roundedRect(ui::Rect(1, 1, w - 2, h - 2), 9);
        edge.setLineWidth(2);
        g.setStrokeColor(ui::Color::whiteColor().withAlpha(0.9));
        g.strokePath(edge);
    });
}

// File names are built from the card number alone, so numbers have to be unique, and a card
// numbered 0 would replace the figure written for unknown cards.
void makeCardArt(BundleWriter& out, const std::vector<CardEntry>& cards) {
    out.writeRetinaPNG("card_back", cardBack());
    out.writeRetinaPNG("card_figure_0", cardFigure(nullptr));
    for (const auto& card : cards) {
        out.writeRetinaPNG("card_figure_" + std::to_string(card.cardNo), cardFigure(&card));
        out.writeRetinaPNG("card_" + std::to_string(card.cardNo), cardFace(card));
    }
}

}  // namespace resgen
