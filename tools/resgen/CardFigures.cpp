/*
 * Turns a card name into a picture by painting a list of layers, back to front. A table maps names
 * to their layers, each an emoji sticker or a shape drawn by code, and a name not in it gets a
 * fallback list. Positions and sizes are parts of the picture's side, so one recipe serves any
 * size. Both tables are built on first use and kept until the program ends, so the references
 * handed out stay valid; the list of emoji is gathered from the same tables.
 */
#include "tools/resgen/CardFigures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tools/resgen/AnimalShapes.h"
#include "tools/resgen/EmojiArt.h"
#include "tools/resgen/FigureShapes.h"

namespace resgen::figures {

namespace {

using emoji::hsbOf;

// t is clamped because a caller may pass more than 1, as the snow tint does. The alpha of the
// first colour is kept.
ui::Color mix(const ui::Color& a, const ui::Color& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// Wraps past the end of the colour circle: 0.8 turned by 0.47 is 1.27 and gives 0.27.
double hueTurned(double hue, double by) { return hue + by - std::floor(hue + by); }

// Coloured parts change; black lines and white highlights mostly stay, so the drawing keeps
// its shape.
ui::Color tinted(Tint tint, const ui::Color& c) {
    auto [h, s, b] = hsbOf(c);
    switch (tint) {
        case Tint::None: return c;
        case Tint::Snow:  // fur and feathers turn frosty white
            // Saturation sets how far a colour moves: grey, black and white stay as they are, and
            // from 0.625 upwards the frosty tone replaces the colour entirely.
            return mix(c, ui::Color::hsb(0.6, 0.1, 0.7 + 0.28 * b), s * 1.6);
        case Tint::Ink: {  // ink wash: greys with a blue-black cast
            double lum = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            // The power darkens the middle tones: a luminance of 0.5 becomes a brightness of about
            // 0.4. The result stays between 0.08 and 0.88, so neither pure black nor pure white is
            // left.
            return ui::Color::hsb(0.62, 0.2, 0.08 + 0.8 * std::pow(lum, 1.3));
        }
        case Tint::Crimson:
            // The threshold leaves outlines and highlights alone; without it the added 0.1 would
            // redden them.
            return s > 0.2 ? ui::Color::hsb(0.99, std::min(1.0, s * 1.1 + 0.1), b * 0.92) : c;
        // The hue is turned and not set, so colours that differ in the emoji still differ: a blue
        // of 0.55 becomes an orange red of 0.02.
        case Tint::Koi: return ui::Color::hsb(hueTurned(h, 0.47), std::min(1.0, s * 1.15), b);
        case Tint::Jade: return ui::Color::hsb(hueTurned(h, 0.28), s * 0.75, b * 0.92);
        case Tint::Umber: return ui::Color::hsb(0.07, s * 0.55, b * 0.85);
        // The saturation is set and not scaled, so that white parts such as a cloud turn gold too;
        // a scaled one would leave them white.
        case Tint::Gold: return ui::Color::hsb(0.12, 0.45, b);
    }
    return c;
}

// A layer holds either a sticker or a shape. character() relies on this: it reads the sticker
// without a check once it has found no shape.
Layer E(const char* text, double x, double y, double size, Tint tint = Tint::None, double turn = 0, bool mirrored = false) {
    return Layer{Sticker{text, x, y, size, turn, mirrored, tint}, nullptr};
}
Layer S(std::function<void(ui::GraphicsContext&, double)> shape) { return Layer{std::nullopt, std::move(shape)}; }

// A fan of five white feathers held at (x, y), spread upwards.
std::vector<Layer> featherFan(double x, double y, double reach) {
    std::vector<Layer> fan;
    for (int i = 0; i < 5; ++i) {
        // Runs from -0.72 to 0.72 radians. Each feather is centred half its length from (x, y), so
        // the quills meet there: the last one of a fan at x = 0.72 with reach 0.42 has its centre
        // at x = 0.86.
        double angle = (i - 2) * 0.36;  // from the vertical
        // The font's feather points to the upper left: a quarter turn of it, less 45°, points up.
        fan.push_back(E("🪶", x + std::sin(angle) * reach * 0.5, y - std::cos(angle) * reach * 0.5, reach,
                        Tint::Snow, M_PI / 4 + angle));
    }
    return fan;
}

using Recipes = std::map<std::string, std::vector<Layer>>;

// The order within a list is the order of painting: what comes later covers what came before, so a
// crown or headband has to follow the head it sits on.
const Recipes& recipes() {
    static const Recipes table = [] {
        Recipes r;
        r["白狐"] = {E("❄️", 0.8, 0.22, 0.2), E("🦊", 0.5, 0.56, 0.7, Tint::Snow)};
        r["青鸾"] = {E("✨", 0.84, 0.18, 0.2), E("🦚", 0.5, 0.52, 0.84)};
        r["墨麒麟"] = {E("☁️", 0.5, 0.84, 0.56, Tint::Ink), E("🐲", 0.5, 0.46, 0.72, Tint::Ink)};
        r["雪鸮"] = {E("❄️", 0.2, 0.24, 0.18), E("❄️", 0.82, 0.3, 0.13), E("🦉", 0.5, 0.56, 0.72, Tint::Snow)};
        r["赤兔"] = {E("🐎", 0.5, 0.52, 0.84, Tint::Crimson)};
        r["玄武"] = {E("🐍", 0.6, 0.36, 0.46), E("🐢", 0.46, 0.6, 0.7)};
        r["九尾猫"] = {S(shapes::nineTails), E("🐱", 0.5, 0.7, 0.44)};
        r["小熊猫"] = {E("🎋", 0.8, 0.42, 0.52),
                     S([](ui::GraphicsContext& g, double s) { shapes::redPandaFace(g, s, 0.44, 0.56, 0.7); })};
        r["兔爷"] = {S(shapes::bannerFlags), E("🐰", 0.5, 0.64, 0.6)};
        r["锦鲤"] = {E("🫧", 0.82, 0.2, 0.22), E("🐟", 0.46, 0.5, 0.78, Tint::Koi), E("🪷", 0.74, 0.8, 0.3)};
        r["火凤"] = {E("🐦‍🔥", 0.5, 0.5, 0.84)};
        r["独角兽"] = {E("🌈", 0.72, 0.3, 0.42), E("🦄", 0.46, 0.56, 0.72)};
        r["鹦鹉"] = {E("🦜", 0.5, 0.5, 0.8)};
        r["青蛙王子"] = {E("🐸", 0.5, 0.62, 0.68), E("👑", 0.5, 0.22, 0.38)};
        r["喵星人"] = {E("⭐", 0.18, 0.22, 0.16), E("😺", 0.5, 0.38, 0.48), E("🛸", 0.5, 0.74, 0.8)};
        r["汪星人"] = {E("🪐", 0.24, 0.24, 0.32), E("🐶", 0.5, 0.56, 0.64), E("🚀", 0.8, 0.8, 0.3)};
        r["夜莺"] = {E("🌙", 0.22, 0.22, 0.3), E("🎶", 0.8, 0.22, 0.26), E("🐦", 0.5, 0.6, 0.64, Tint::Umber)};
        r["驴大宝"] = {S([](ui::GraphicsContext& g, double s) { shapes::donkey(g, s, 0.52, 0.5, 0.8); })};
        r["月老"] = {E("🌙", 0.22, 0.24, 0.26), E("👴", 0.5, 0.44, 0.62),
                     S([](ui::GraphicsContext& g, double s) { shapes::redThread(g, s, 0.7, 0.8, 0.18, 0.86); }),
                     E("🧶", 0.74, 0.8, 0.34)};
        r["孟婆"] = {E("👵", 0.5, 0.42, 0.62), E("🍲", 0.5, 0.8, 0.42)};
        r["财神"] = {E("👲", 0.5, 0.44, 0.62), E("💰", 0.2, 0.78, 0.34), E("🪙", 0.8, 0.8, 0.28)};
        r["诸葛亮"] = {E("🧔", 0.42, 0.44, 0.62)};
        // Appended after the face, so the fan lies in front of it.
        for (auto& feather : featherFan(0.72, 0.88, 0.42)) r["诸葛亮"].push_back(feather);
        r["嫦娥"] = {E("🌕", 0.5, 0.44, 0.84), E("👩", 0.46, 0.5, 0.54), E("🐇", 0.74, 0.78, 0.36)};
        r["悟空"] = {S(shapes::goldenStaff), E("☁️", 0.5, 0.86, 0.6, Tint::Gold), E("🐵", 0.5, 0.48, 0.64),
                     S([](ui::GraphicsContext& g, double s) { shapes::headband(g, s, 0.3, 0.5); })};
        r["哪吒"] = {S(shapes::redSash), E("🔥", 0.3, 0.8, 0.3), E("🔥", 0.7, 0.8, 0.3), E("🧒", 0.5, 0.42, 0.56),
                     S(shapes::fireWheels),
                     S([](ui::GraphicsContext& g, double s) { shapes::goldRing(g, s, 0.84, 0.46, 0.1); })};
        // The left wing is the right one mirrored.
        r["貔貅"] = {E("🪽", 0.18, 0.42, 0.4, Tint::Gold, 0, true), E("🪽", 0.82, 0.42, 0.4, Tint::Gold),
                     E("🦁", 0.5, 0.44, 0.6, Tint::Jade),
                     S([](ui::GraphicsContext& g, double s) { shapes::goldIngot(g, s, 0.5, 0.84, 0.42); })};
        return r;
    }();
    return table;
}

// Drawn for names the table does not hold, including that of a null card.
const std::vector<Layer>& unknown() {
    static const std::vector<Layer> layers{E("👤", 0.5, 0.56, 0.72), E("❔", 0.78, 0.24, 0.26)};
    return layers;
}

}  // namespace

const std::vector<Layer>& recipe(const std::string& cardName) {
    auto it = recipes().find(cardName);
    return it == recipes().end() ? unknown() : it->second;
}

// Tells a name with its own layers from one that recipe() would answer with the fallback.
bool hasOwnRecipe(const std::string& cardName) { return recipes().count(cardName) > 0; }

// The set drops repeats and sorts, so the result does not depend on the order of the recipes. The
// fallback's emoji are included.
std::vector<std::string> emojiUsed() {
    std::set<std::string> all;
    auto add = [&](const std::vector<Layer>& layers) {
        for (const auto& layer : layers)
            if (layer.sticker) all.insert(layer.sticker->emoji);
    };
    for (const auto& [name, layers] : recipes()) add(layers);
    add(unknown());
    return {all.begin(), all.end()};
}

// The size is in pixels, not points. A glyph that could not be had is returned as null, and an
// untinted one skips the recolouring.
ui::ImagePtr stickerPicture(const Sticker& sticker, double pixels) {
    auto picture = emoji::glyph(sticker.emoji, pixels);
    if (!picture || sticker.tint == Tint::None) return picture;
    return emoji::recoloured(*picture, [&](const ui::Color& c) { return tinted(sticker.tint, c); });
}

ui::ImagePtr character(const std::string& cardName, double side, double scale) {
    const auto& layers = recipe(cardName);
    return ui::Image::draw({side, side}, scale, [&](ui::GraphicsContext& g) {
        for (const auto& layer : layers) {
            if (layer.shape) {
                // Shapes get only the side and no shadow from here; those that want one set it
                // themselves.
                layer.shape(g, side);
                continue;
            }
            const Sticker& s = *layer.sticker;
            // A soft shadow lifts pale pictures (the white fox, the snowy owl) off the lit disc.
            g.saveState();
            g.setShadow({0, side * 0.012}, side * 0.03, ui::Color::black().withAlpha(0.3));
            // The glyph is asked for at the pixel size it will cover: 0.7 of a side of 90 at scale
            // 2 is 126 pixels, placed 63 points wide. A null picture leaves out this layer and the
            // rest are still painted.
            if (auto picture = stickerPicture(s, s.size * side * scale))
                emoji::place(g, *picture, {s.x * side, s.y * side}, s.size * side, s.turn, s.mirrored);
            // Ends the shadow before the next layer, which may be a shape.
            g.restoreState();
        }
    });
}

}  // namespace resgen::figures
