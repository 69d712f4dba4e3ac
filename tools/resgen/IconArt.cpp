/*
 * Draws small flat pictures from paths, gradients and short texts, and hands them to a
 * BundleWriter as retina PNGs. The anonymous helpers each return a finished image and hold no
 * state between calls, so makeIconArt can ask for them in any order. Their sizes are in points,
 * and the local draw helper turns them into images at scale 2. skillMenuIcon sits outside the
 * anonymous namespace because it is also callable on its own; makeIconArt uses it for the same
 * four icons it writes.
 */
#include "tools/resgen/IconArt.h"

#include <cmath>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"
#include "tools/resgen/Palette.h"

namespace resgen {

namespace {

using ui::Color;
using ui::Rect;

// The three looks share their base colours with the palette, so a change there reaches the pills,
// lines, avatars and bubbles made from them.
const Color kFemale = palette::kFemale;
const Color kMale = palette::kMale;
const Color kShapeshift = palette::kShapeshift;
const Color kNeutral = Color::rgb(236, 238, 242);

ui::ImagePtr draw(double w, double h, const std::function<void(ui::GraphicsContext&)>& body) {
    return ui::Image::draw({w, h}, 2, body);
}

// The title pill behind a title text; stretched with caps of 2 points left and right.
ui::ImagePtr titleBackground(const Color& c) {
    return draw(10, 14, [&](ui::GraphicsContext& g) {
        g.setFillColor(c);
        g.fillPath(ui::BezierPath::roundedRect(Rect(0, 0, 10, 14), 2));
    });
}

// A 1-point line that fades out at both ends.
ui::ImagePtr separator(const Color& c) {
    return draw(320, 1, [&](ui::GraphicsContext& g) {
        // With stops at 0.15 and 0.85 of 320 points, the line is solid from 48 to 272. The end
        // stops use the same colour at alpha 0, so only the opacity changes along the fade.
        paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, 320, 1)), {0, 0}, {320, 0},
                              {{0, c.withAlpha(0)}, {0.15, c}, {0.85, c}, {1, c.withAlpha(0)}});
    });
}

ui::ImagePtr placeholderAvatar(const Color& c) {
    return draw(83, 83, [&](ui::GraphicsContext& g) {
        auto disc = ui::BezierPath::ovalInRect(Rect(0, 0, 83, 83));
        paint::linearGradient(g, disc, {0, 0}, {0, 83}, {{0, c.withAlpha(0.35)}, {1, c.withAlpha(0.6)}});
        // Clipping has to come before the bust is filled: the corners of its box lie outside the
        // disc, and the clip trims whatever reaches past the round edge.
        g.clipToPath(disc);
        g.setFillColor(Color::whiteColor().withAlpha(0.9));
        g.fillPath(paint::bust(Rect(8, 12, 67, 71)));
    });
}

// A speech bubble stretched with caps 5 top and bottom, 10 left and right.
ui::ImagePtr bubble(const Color& fill, const Color& edge) {
    return draw(30, 24, [&](ui::GraphicsContext& g) {
        // Half a point of inset leaves room for the outline: a stroke 0.5 wide is centred on the
        // path and covers 0.25 to 0.75, so it is not cut at the picture's border.
        auto shape = ui::BezierPath::roundedRect(Rect(0.5, 0.5, 29, 23), 5);
        g.setFillColor(fill);
        g.fillPath(shape);
        shape.setLineWidth(0.5);
        g.setStrokeColor(edge);
        g.strokePath(shape);
    });
}

ui::ImagePtr shapeshiftBadge() {
    return draw(24, 13, [&](ui::GraphicsContext& g) {
        // A radius of 6.5 is half the height of 13, which gives fully round ends. The label's box
        // is the whole pill.
        auto pill = ui::BezierPath::roundedRect(Rect(0, 0, 24, 13), 6.5);
        paint::linearGradient(g, pill, {0, 0}, {24, 0}, {{0, kShapeshift}, {1, Color::rgb(200, 110, 230)}});
        paint::centredText(g, "变身", Rect(0, 0, 24, 13), 8, true, Color::whiteColor());
    });
}

// Skill menu icons: a round coloured button with a white glyph.
ui::ImagePtr skillIcon(double hue, const std::function<void(ui::GraphicsContext&)>& glyph) {
    return draw(60, 60, [&](ui::GraphicsContext& g) {
        // The disc leaves a margin of 2 points, and the gradient runs over its own height, 2 to
        // 58. Both stops share the hue; the lower one is more saturated and darker.
        auto disc = ui::BezierPath::ovalInRect(Rect(2, 2, 56, 56));
        paint::linearGradient(g, disc, {0, 2}, {0, 58}, {{0, Color::hsb(hue, 0.45, 0.98)}, {1, Color::hsb(hue, 0.65, 0.82)}});
        // Glyph functions rely on both colours being white on entry, since they fill and stroke
        // without choosing one. Set them after the gradient and before the call.
        g.setFillColor(Color::whiteColor());
        g.setStrokeColor(Color::whiteColor());
        glyph(g);
    });
}

void clearGlyph(ui::GraphicsContext& g) {
    // The main star sits at 30, 30, the middle of the 60-point button; the two small ones go up
    // right and down left of it.
    g.fillPath(paint::star({30, 30}, 17, 5, 4));
    g.fillPath(paint::star({42, 18}, 6, 1.8, 4));
    g.fillPath(paint::star({19, 42}, 5, 1.5, 4));
}

void headGlyph(ui::GraphicsContext& g) {
    ui::BezierPath crown;
    // The outline mirrors about x = 30: 16 pairs with 44, 14 with 46 and 23 with 37. Move points
    // in pairs to keep the crown centred. The bar below spans the base, 16 to 44, after a gap of 2
    // points.
    crown.moveTo({16, 40});
    crown.lineTo({14, 20});
    crown.lineTo({23, 28});
    crown.lineTo({30, 15});
    crown.lineTo({37, 28});
    crown.lineTo({46, 20});
    crown.lineTo({44, 40});
    crown.close();
    g.fillPath(crown);
    g.fillRect(Rect(16, 42, 28, 3));
}

void voiceGlyph(ui::GraphicsContext& g) {
    g.fillPath(paint::speaker(Rect(14, 18, 17, 24)));
    // Both waves share the centre 30, 30 and open about 51 degrees up and down. The inner one
    // starts near x = 35, clear of the speaker's box, which ends at 31.
    for (double r : {8.0, 14.0}) {
        auto wave = ui::BezierPath::arc({30, 30}, r, -M_PI / 3.5, M_PI / 3.5, true);
        wave.setLineWidth(3);
        wave.setLineCap(ui::LineCap::Round);
        g.strokePath(wave);
    }
}

void nameGlyph(ui::GraphicsContext& g) {
    auto tag = ui::BezierPath::roundedRect(Rect(12, 20, 36, 20), 10);
    tag.setLineWidth(2.5);
    g.strokePath(tag);
    paint::centredText(g, "称号", Rect(12, 20, 36, 20), 11, true, Color::whiteColor());
}

// A chat bubble stretched with caps 30 top and bottom, 28 left and right; its tail points at
// the sender's avatar, near the top.
ui::ImagePtr chatBubble(bool own, const Color& fill, const Color& edge) {
    return draw(60, 64, [&](ui::GraphicsContext& g) {
        // The body is 53 points wide on either side; the 6 points left over hold the tail, on the
        // right for own messages and on the left for others. The two cases mirror each other: 60 -
        // 53.5 = 6.5.
        const double body0 = own ? 0.5 : 6.5, body1 = own ? 53.5 : 59.5;
        ui::BezierPath shape = ui::BezierPath::roundedRect(Rect(body0, 0.5, body1 - body0, 63), 14);
        ui::BezierPath tail;
        if (own) {
            // The tail starts one point inside the body so the two shapes overlap without a gap.
            // It spans y 14 to 24, within the top cap of 30, so stretching the bubble does not
            // distort it.
            tail.moveTo({body1 - 1, 14});
            tail.quadCurveTo({59.5, 18}, {body1 + 2, 14});
            tail.quadCurveTo({body1 - 1, 24}, {body1 + 1, 22});
        } else {
            tail.moveTo({body0 + 1, 14});
            tail.quadCurveTo({0.5, 18}, {body0 - 2, 14});
            tail.quadCurveTo({body0 + 1, 24}, {body0 - 1, 22});
        }
        tail.close();
        shape.appendPath(tail);
        g.setFillColor(fill);
        g.fillPath(shape);
        shape.setLineWidth(0.6);
        g.setStrokeColor(edge);
        g.strokePath(shape);
    });
}

// The hold-to-talk button, stretched with caps of 9.
ui::ImagePtr voiceButton(bool highlighted) {
    return draw(30, 30, [&](ui::GraphicsContext& g) {
        auto shape = ui::BezierPath::roundedRect(Rect(0.5, 0.5, 29, 29), 6);
        // Only the fill depends on the state. Shape and border stay equal, so swapping the two
        // pictures does not shift the button's edge.
        g.setFillColor(highlighted ? Color::rgb(222, 225, 230) : Color::rgb(250, 250, 251));
        g.fillPath(shape);
        shape.setLineWidth(1);
        g.setStrokeColor(Color::rgb(196, 200, 206));
        g.strokePath(shape);
    });
}

// A section title of the channel list, 70.5 × 17.5: the words between two short accent bars.
ui::ImagePtr sectionWord(const char* words) {
    return draw(70.5, 17.5, [&](ui::GraphicsContext& g) {
        g.setFillColor(palette::kAccent);
        // Both bars are centred on y = 8.75, half the height, and the words get exactly the space
        // between them, 6 to 64.5.
        g.fillPath(ui::BezierPath::roundedRect(Rect(0, 7.75, 6, 2), 1));
        g.fillPath(ui::BezierPath::roundedRect(Rect(64.5, 7.75, 6, 2), 1));
        paint::centredText(g, words, Rect(6, 0, 58.5, 17.5), 13, true, palette::kAccentDeep);
    });
}

}  // namespace

// Pictures are written under literal resource names, so altering a string here renames the file
// that comes out.
void makeIconArt(BundleWriter& out) {
    // Own messages are written in white: the bubble is the full colour of the look.
    out.writeRetinaPNG("chat_dialog_me_male", chatBubble(true, palette::darker(kMale, 0.05), palette::darker(kMale, 0.2)));
    out.writeRetinaPNG("chat_dialog_me_female", chatBubble(true, palette::darker(kFemale, 0.08), palette::darker(kFemale, 0.2)));
    out.writeRetinaPNG("chat_dialog_me_shapeshifting", chatBubble(true, kShapeshift, palette::darker(kShapeshift, 0.2)));
    out.writeRetinaPNG("chat_dialog_others", chatBubble(false, Color::whiteColor(), Color::rgb(210, 214, 220)));
    out.writeRetinaPNG("VoiceBtn_Black", voiceButton(false));
    out.writeRetinaPNG("VoiceBtn_BlackHL", voiceButton(true));
    out.writeRetinaPNG("channel_word_create", sectionWord("我创建的"));
    out.writeRetinaPNG("channel_word_focus", sectionWord("我关注的"));
    out.writeRetinaPNG("channel_word_recommend", sectionWord("推荐频道"));
    // Three names receive the same grey line; give one its own call arguments if it has to differ.
    out.writeRetinaPNG("channel_boundary_outside", separator(palette::kGreyLine));
    out.writeRetinaPNG("create_boundary_inside", separator(palette::kGreyLine));
    out.writeRetinaPNG("boundary_popular", separator(palette::kGreyLine));
    out.writeRetinaPNG("create_label_shapeshifting", draw(50, 16, [](ui::GraphicsContext& g) {
        auto pill = ui::BezierPath::roundedRect(Rect(0, 0, 50, 16), 8);
        paint::linearGradient(g, pill, {0, 0}, {50, 0}, {{0, kShapeshift}, {1, Color::rgb(200, 110, 230)}});
        paint::centredText(g, "变身", Rect(0, 0, 50, 16), 10, true, Color::whiteColor());
    }));
    // A channel's name tag over a photo, stretched with caps 2, 7, 2, 7.
    out.writeRetinaPNG("dynamic_channel-name_bg", draw(16, 20, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::black().withAlpha(0.4));
        g.fillPath(ui::BezierPath::roundedRect(Rect(0, 0, 16, 20), 7));
    }));
    // The code button once it may send again.
    out.writeRetinaPNG("login_button_again", draw(90, 30, [](ui::GraphicsContext& g) {
        // Nothing is filled, so the inside stays transparent. The inset of 0.75 is half the line
        // width, which keeps the outline whole, and 14.25 is half of 28.5 for round ends.
        auto shape = ui::BezierPath::roundedRect(Rect(0.75, 0.75, 88.5, 28.5), 14.25);
        shape.setLineWidth(1.5);
        g.setStrokeColor(palette::kAccent);
        g.strokePath(shape);
        paint::centredText(g, "重新获取", Rect(0, 0, 90, 30), 13, true, palette::kAccentDeep);
    }));
    for (bool female : {true, false}) {
        const Color c = female ? kFemale : kMale;
        // The three names built from this suffix use the spelling "famale", while the avatar's
        // names are written out with "female". Keep the two apart when editing.
        const std::string suffix = female ? "famale" : "male";
        out.writeRetinaPNG("label_salutation_bg_" + suffix, titleBackground(c));
        out.writeRetinaPNG("boundary_" + suffix, separator(c));
        out.writeRetinaPNG("dynamic_comment-box_me_" + suffix, bubble(c.withAlpha(0.18), c.withAlpha(0.5)));
        out.writeRetinaPNG(female ? "mine_head-image_female" : "mine_head-image_male", placeholderAvatar(c));
    }
    out.writeRetinaPNG("boundary_shapeshifting", separator(kShapeshift));
    out.writeRetinaPNG("label_shapeshifting-", shapeshiftBadge());
    out.writeRetinaPNG("dynamic_comment-box_me_shapeshifting", bubble(kShapeshift.withAlpha(0.18), kShapeshift.withAlpha(0.5)));
    out.writeRetinaPNG("dynamic_comment-box_others", bubble(kNeutral, Color::rgb(210, 214, 220)));
    // skillMenuIcon must know each name in this list, as it returns null for others and the result
    // goes straight to the writer.
    for (const char* name : {"skill_clear", "skill_head", "skill_voice", "skill_name"})
        out.writeRetinaPNG(name, skillMenuIcon(name));
}

ui::ImagePtr skillMenuIcon(const std::string& name) {
    if (name == "skill_clear") return skillIcon(0.5, clearGlyph);
    if (name == "skill_head") return skillIcon(0.11, headGlyph);
    if (name == "skill_voice") return skillIcon(0.58, voiceGlyph);
    if (name == "skill_name") return skillIcon(0.95, nameGlyph);
    return nullptr;
}

}  // namespace resgen
