#include "tools/resgen/CardArt.h"

#include <string>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

// The first character of a UTF-8 name (the whole name when it is shorter).
std::string firstCharacter(const std::string& name) {
    if (name.empty()) return "?";
    unsigned char lead = static_cast<unsigned char>(name[0]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return name.substr(0, std::min(length, name.size()));
}

// Each skill kind keeps its own saturation so that cards of one kind look related.
double saturationFor(int64_t category) {
    switch (category) {
        case 1: return 0.35;
        case 2: return 0.55;
        case 3: return 0.45;
        case 4: return 0.6;
        default: return 0.0;
    }
}

void emblem(ui::GraphicsContext& g, const ui::Rect& box, const CardEntry* card) {
    double hue = card ? paint::hueFor(card->cardNo) : 0;
    double sat = card ? saturationFor(card->skillCategory) : 0;
    auto disc = ui::BezierPath::ovalInRect(box);
    paint::linearGradient(g, disc, box.origin, {box.origin.x, box.origin.y + box.size.height},
                          {{0, ui::Color::hsb(hue, sat * 0.7, 0.95)}, {1, ui::Color::hsb(hue, sat, 0.7)}});
    g.saveState();
    g.clipToPath(disc);
    g.setFillColor(ui::Color::whiteColor().withAlpha(0.22));
    g.fillPath(paint::bust(box.insetBy(box.size.width * 0.08, 0).offsetBy(0, box.size.height * 0.12)));
    g.restoreState();
    auto ring = ui::BezierPath::ovalInRect(box.insetBy(box.size.width * 0.04, box.size.height * 0.04));
    ring.setLineWidth(box.size.width * 0.025);
    g.setStrokeColor(ui::Color::whiteColor().withAlpha(0.7));
    g.strokePath(ring);
    std::string glyph = card ? firstCharacter(card->cardName) : "?";
    paint::centredText(g, glyph, box.offsetBy(0, -box.size.height * 0.06), box.size.height * 0.42, true,
                       ui::Color::whiteColor());
    std::string number = card ? "No." + std::to_string(card->cardNo) : "No.?";
    ui::Rect badge(box.origin.x, box.origin.y + box.size.height * 0.68, box.size.width, box.size.height * 0.16);
    paint::centredText(g, number, badge, box.size.height * 0.11, true, ui::Color::whiteColor().withAlpha(0.9));
}

ui::ImagePtr figure(const CardEntry* card) {
    return ui::Image::draw({kFigureSide, kFigureSide}, 2, [&](ui::GraphicsContext& g) {
        emblem(g, ui::Rect(1, 1, kFigureSide - 2, kFigureSide - 2), card);
    });
}

ui::ImagePtr picture(const CardEntry& card) {
    const double w = kCardPictureWidth, h = kCardPictureHeight;
    return ui::Image::draw({w, h}, 2, [&](ui::GraphicsContext& g) {
        double hue = paint::hueFor(card.cardNo);
        auto face = ui::BezierPath::roundedRect(ui::Rect(0, 0, w, h), 8);
        paint::linearGradient(g, face, {0, 0}, {w, h},
                              {{0, ui::Color::hsb(hue, 0.12, 0.99)}, {1, ui::Color::hsb(hue, 0.3, 0.9)}});
        paint::radialGlow(g, {w / 2, h * 0.42}, w * 0.48, ui::Color::hsb(hue, 0.25, 1, 0.8));
        emblem(g, ui::Rect(w * 0.2, h * 0.1, w * 0.6, w * 0.6), &card);
        paint::centredText(g, card.cardName, ui::Rect(0, h * 0.72, w, h * 0.2), 15, true,
                           ui::Color::hsb(hue, 0.6, 0.35));
        auto border = ui::BezierPath::roundedRect(ui::Rect(2, 2, w - 4, h - 4), 7);
        border.setLineWidth(1.5);
        g.setStrokeColor(ui::Color::hsb(hue, 0.4, 0.75, 0.8));
        g.strokePath(border);
    });
}

}  // namespace

void makeCardArt(BundleWriter& out, const std::vector<CardEntry>& cards) {
    out.writeRetinaPNG("card_figure_0", figure(nullptr));
    for (const auto& card : cards) {
        out.writeRetinaPNG("card_figure_" + std::to_string(card.cardNo), figure(&card));
        out.writeRetinaPNG("card_" + std::to_string(card.cardNo), picture(card));
    }
}

}  // namespace resgen
