/*
 * Builds the icon pictures whose glyphs come from a VectorSource, tinting each glyph and setting
 * it alone or on a disc, ring, tile or larger drawing. makeIconSetArt creates one IconWriter and
 * passes it to five group functions, which do not depend on one another. They call its shape
 * helpers, or write with a drawing body of their own. Either way write runs the body once per
 * output scale, and the body passes that scale on to glyph so the outline is rendered at the
 * matching resolution. The file names and layout numbers are literals in the group functions.
 */
#include "tools/resgen/IconSetArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Palette.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

using ui::Color;
using ui::Rect;
using Body = std::function<void(ui::GraphicsContext&, double scale)>;

// One glyph of the set in one colour: the outline is rendered, then painted over in `color`.
void glyph(ui::GraphicsContext& g, const VectorSource& vectors, const std::string& name, const Rect& box,
           const Color& color, double scale) {
    // The outline is rendered at the box's size and the output scale, so a box of 26 points gives
    // 52 pixels at scale 2 and needs no enlarging. If nothing comes back, the glyph is skipped
    // without an error and the rest of the picture is still drawn and written.
    auto shape = vectors.render("icons/" + name, box.size, scale);
    if (!shape) return;
    // Tinting happens in a separate image because the fill covers the whole box. Done directly on
    // `g`, it would blend with the disc or tile already painted there.
    auto tinted = ui::Image::draw(box.size, scale, [&](ui::GraphicsContext& t) {
        t.drawImage(*shape, Rect(0, 0, box.size.width, box.size.height));
        // SourceIn keeps the new colour only where the outline has already left coverage, so soft
        // edges stay soft and the outline's own colour is lost. It must be set after the outline
        // is drawn and before the fill.
        t.setBlendMode(ui::BlendMode::SourceIn);
        t.setFillColor(color);
        t.fillRect(Rect(0, 0, box.size.width, box.size.height));
    });
    // This single draw uses the state of `g`, so a shadow set by the caller falls around the
    // glyph's shape.
    g.drawImage(*tinted, box);
}

// Holds references to the bundle and the vector source, so both must outlive the writer. The shape
// helpers only prepare a body; all output goes through write.
class IconWriter {
public:
    IconWriter(BundleWriter& out, const VectorSource& vectors) : out_(out), vectors_(vectors) {}

    // Writes "name.png" and "name@2x.png"; only the latter for a size of half points.
    void write(const std::string& name, ui::Size size, const Body& body) {
        // A size counts as whole only if both sides do: 17.5 × 15 yields just the 35 × 30 pixel
        // file, while 10 × 13 yields two files.
        bool wholePoints = size.width == std::floor(size.width) && size.height == std::floor(size.height);
        for (double scale : {1.0, 2.0}) {
            if (scale == 1 && !wholePoints) continue;
            // The body runs afresh for each scale instead of one image being resized, so it must
            // draw the same thing each time it is called.
            auto image = ui::Image::draw(size, scale, [&](ui::GraphicsContext& g) { body(g, scale); });
            // writeRetinaPNG is given the bare name, while writePNG needs the extension added
            // here.
            if (scale == 2) out_.writeRetinaPNG(name, image);
            else out_.writePNG(name + ".png", image);
        }
    }

    // A bare glyph filling the picture less `inset` on each side.
    void plain(const std::string& name, double side, const std::string& shape, const Color& color, double inset = 0) {
        // The inset is taken off both sides: a side of 30 with inset 2 leaves a glyph box of 26.
        // The picture itself keeps the full side.
        write(name, {side, side}, [=, this](ui::GraphicsContext& g, double scale) {
            glyph(g, vectors_, shape, Rect(inset, inset, side - 2 * inset, side - 2 * inset), color, scale);
        });
    }

    // A glyph on a filled disc.
    void disc(const std::string& name, double side, const std::string& shape, const Color& fill, const Color& ink,
              double glyphShare = 0.55) {
        write(name, {side, side}, [=, this](ui::GraphicsContext& g, double scale) {
            // The disc stays half a point inside the picture, and the gradient goes from a lighter
            // tone at the top to the plain fill at the bottom.
            auto round = ui::BezierPath::ovalInRect(Rect(0.5, 0.5, side - 1, side - 1));
            paint::linearGradient(g, round, {0, 0}, {0, side}, {{0, palette::lighter(fill, 0.12)}, {1, fill}});
            // The glyph's box is a share of the side, centred. For a side of 44 and the default
            // 0.55 it is 24.2 points wide and starts at 9.9.
            double s = side * glyphShare;
            glyph(g, vectors_, shape, Rect((side - s) / 2, (side - s) / 2, s, s), ink, scale);
        });
    }

    // A round input-bar button: a thin ring with the glyph; highlighted ones are tinted.
    void ring(const std::string& name, double side, const std::string& shape, bool highlighted) {
        write(name, {side, side}, [=, this](ui::GraphicsContext& g, double scale) {
            // At side 36 the ring is 32 points across. Its line of 1.2 reaches 0.6 beyond that,
            // well inside the margin of 2.
            auto round = ui::BezierPath::ovalInRect(Rect(2, 2, side - 4, side - 4));
            // The tint goes down before the ring is stroked, so the line stays on top at full
            // strength.
            if (highlighted) {
                g.setFillColor(palette::kAccent.withAlpha(0.12));
                g.fillPath(round);
            }
            round.setLineWidth(1.2);
            g.setStrokeColor(highlighted ? palette::kAccent : palette::kGreyLine);
            g.strokePath(round);
            double s = side * 0.56;
            glyph(g, vectors_, shape, Rect((side - s) / 2, (side - s) / 2, s, s),
                  highlighted ? palette::kAccent : palette::kGreyDark, scale);
        });
    }

    // A more-panel item: a white rounded tile with a fine border and the glyph.
    void tile(const std::string& name, double side, const std::string& shape) {
        write(name, {side, side}, [=, this](ui::GraphicsContext& g, double scale) {
            // Corner and glyph grow with the side: at 60 points the tile is 58 wide with a corner
            // radius of 13.2, and the glyph takes 30 points starting at 15.
            auto box = ui::BezierPath::roundedRect(Rect(1, 1, side - 2, side - 2), side * 0.22);
            g.setFillColor(Color::whiteColor());
            g.fillPath(box);
            box.setLineWidth(1);
            g.setStrokeColor(palette::kGreyLine);
            g.strokePath(box);
            double s = side * 0.5;
            glyph(g, vectors_, shape, Rect((side - s) / 2, (side - s) / 2, s, s), palette::kGreyDark, scale);
        });
    }

    // Lets bodies defined outside the class call glyph with the same source.
    const VectorSource& vectors() const { return vectors_; }

private:
    BundleWriter& out_;
    const VectorSource& vectors_;
};

void tabBar(IconWriter& icons) {
    // `name` goes into the file names; `outline` and `filled` are glyph names for the default and
    // the selected state.
    struct Tab {
        const char* name;
        const char* outline;
        const char* filled;
    };
    for (const Tab& tab : {Tab{"dynamic", "world", "world-filled"}, Tab{"channel", "layout-grid", "layout-grid-filled"},
                           Tab{"chat", "message-circle", "message-circle-filled"}, Tab{"mine", "user", "user-filled"}}) {
        // Both states use the same side and inset, so the icon keeps its place and size when a tab
        // is selected.
        icons.plain(std::string("tab_icon_") + tab.name + "_default", 30, tab.outline, palette::kGrey, 2);
        icons.plain(std::string("tab_icon_") + tab.name + "_selected", 30, tab.filled, palette::kAccent, 2);
    }
    // The compose button rises 15 points above the bar: a lifted accent disc with a pen.
    icons.write("tab_icon_edit", {58, 58}, [&](ui::GraphicsContext& g, double scale) {
        // The flat disc is there to cast the shadow. Restoring the state drops the shadow before
        // the gradient disc covers the flat one and the pen is drawn, so neither adds a second
        // shadow.
        g.saveState();
        g.setShadow({0, 1.5}, 4, palette::kAccentDeep.withAlpha(0.45));
        // The disc spans 4 to 54 across and 3 to 53 down. That leaves 5 points below against 3
        // above, for a shadow shifted downwards. The pen's box shares the disc's centre, 29, 28.
        auto disc = ui::BezierPath::ovalInRect(Rect(4, 3, 50, 50));
        g.setFillColor(palette::kAccent);
        g.fillPath(disc);
        g.restoreState();
        paint::linearGradient(g, ui::BezierPath::ovalInRect(Rect(4, 3, 50, 50)), {0, 3}, {0, 53},
                              {{0, palette::lighter(palette::kAccent, 0.15)}, {1, palette::kAccentDeep}});
        glyph(g, icons.vectors(), "pencil", Rect(16, 15, 26, 26), Color::whiteColor(), scale);
    });
    // The bar's background: white with a hairline and a round rise behind the compose button.
    icons.write("tab_bg", {375, 64}, [&](ui::GraphicsContext& g, double) {
        ui::BezierPath shape;
        // The flat top edge lies at y = 15, and the 15 points above it belong to the rise, which
        // spans 38 points on either side of the middle, 149.5 to 225.5.
        shape.moveTo({0, 15});
        shape.lineTo({375 / 2.0 - 38, 15});
        // curveTo takes the end point first, then the two control points. The controls lie level
        // with the ends they belong to, so the curve leaves the edge and meets the top
        // horizontally, without a corner.
        shape.curveTo({375 / 2.0, 0}, {375 / 2.0 - 26, 15}, {375 / 2.0 - 20, 0});
        shape.curveTo({375 / 2.0 + 38, 15}, {375 / 2.0 + 20, 0}, {375 / 2.0 + 26, 15});
        shape.lineTo({375, 15});
        shape.lineTo({375, 64});
        shape.lineTo({0, 64});
        shape.close();
        g.saveState();
        // No line is stroked: the hairline comes from this faint shadow, moved half a point
        // upwards.
        g.setShadow({0, -0.5}, 2, Color::black().withAlpha(0.12));
        g.setFillColor(Color::rgb(252, 252, 252));
        g.fillPath(shape);
        g.restoreState();
    });
}

void navigation(IconWriter& icons) {
    // These glyphs use no inset, so their boxes fill the whole picture.
    icons.plain("nav_icon_arrow_down_green", 20, "chevron-down", palette::kAccent);
    icons.plain("nav_icon_arrow_up_green", 20, "chevron-up", palette::kAccent);
    icons.plain("navi_icon_back_green", 24, "chevron-left", palette::kAccent);
    icons.plain("barbuttonicon_set", 24, "settings", palette::kAccent);
    icons.plain("barbuttonicon_more", 24, "dots", palette::kAccent);
    icons.plain("channel_nav_icon_create", 24, "square-plus", palette::kAccent);
    // The title bar's mark under the chosen title.
    icons.write("dynamic_nav_selected_boundary", {44, 3}, [](ui::GraphicsContext& g, double) {
        g.setFillColor(palette::kAccent);
        g.fillPath(ui::BezierPath::roundedRect(Rect(0, 0, 44, 3), 1.5));
    });
}

void feedAndChat(IconWriter& icons) {
    // The feed row's like marks, 35 × 30 pixels as their names say.
    for (bool selected : {false, true})
        icons.write(selected ? "dynamic_icon_like_selected_35&30" : "dynamic_icon_like_default_35&30", {17.5, 15},
                    [&icons, selected](ui::GraphicsContext& g, double scale) {
                        // The square glyph is centred across the width: (17.5 - 15) / 2 = 1.25.
                        glyph(g, icons.vectors(), selected ? "heart-filled" : "heart", Rect(1.25, 0, 15, 15),
                              selected ? palette::kAccent : palette::kGrey, scale);
                    });
    // The two names differ by a trailing dash as well as by the state word, so one cannot be made
    // from the other by swapping that word.
    icons.plain("dynamic_icon_inside_like_default_40&34-", 20, "heart", palette::kGrey);
    icons.plain("dynamic_icon_inside_like_selected_40&34", 20, "heart-filled", palette::kAccent);
    // The activity page's "more" button over the header picture: three even white dots.
    icons.plain("dynamic_nav_icon_more", 24, "dots", Color::whiteColor());
    icons.plain("chat_icon_like&28", 14, "heart-filled", palette::kAccent);
    icons.plain("chat_icon_comment", 14, "message-dots", palette::kAccent);
    icons.disc("chat_icon_message", 44, "message-circle", palette::kAccent, Color::whiteColor());
    // The flag and the `_hl` ending have to agree, since ring does not look at the name. The
    // keyboard button has a plain version only.
    icons.ring("chat_edit_icon_voice", 36, "microphone", false);
    icons.ring("chat_edit_icon_voice_hl", 36, "microphone", true);
    icons.ring("chat_edit_icon_expression", 36, "mood-smile", false);
    icons.ring("chat_edit_icon_expression_hl", 36, "mood-smile", true);
    icons.ring("chat_edit_icon_more", 36, "plus", false);
    icons.ring("chat_edit_icon_more_hl", 36, "plus", true);
    icons.ring("chat_edit_icon_jp", 36, "keyboard", false);
    icons.tile("chat_icon_more_image", 60, "photo");
    icons.tile("chat_icon_more_camera", 60, "camera");
    icons.tile("chat_icon_more_come", 60, "ghost");
    // These are drawn in the tinted style under their only name, with no plain counterpart.
    icons.ring("send_icon_theme", 40, "palette", true);
    icons.ring("send_icon_image", 40, "photo", true);
    icons.ring("send_icon_camera", 40, "camera", true);
    icons.disc("MessageVideoPlay", 40, "player-play-filled", Color::black().withAlpha(0.45), Color::whiteColor(), 0.45);
    for (const char* dot : {"mine_remind_sign", "msg_chat_voice_unread"}) {
        // The name is wrapped in a std::string so that == compares the text; on two char pointers
        // it would compare addresses.
        double side = std::string(dot) == "mine_remind_sign" ? 8 : 10;
        icons.write(dot, {side, side}, [side](ui::GraphicsContext& g, double) {
            g.setFillColor(palette::kAlert);
            g.fillEllipse(Rect(0, 0, side, side));
        });
    }
}

void library(IconWriter& icons) {
    // "Add a photo": a dashed square with a plus.
    icons.write("album_add_photo", {75, 75}, [&](ui::GraphicsContext& g, double scale) {
        g.setFillColor(Color::rgb(247, 248, 250));
        g.fillRect(Rect(0, 0, 75, 75));
        g.setFillColor(palette::kGreyLine);
        // Dashes of 4 points repeat every 7, leaving gaps of 3. The last one starts at 71.5 and is
        // cut to 2 points, so it ends at 73.5 and does not run past the corner. One pass draws the
        // same dash on all four sides.
        for (double d = 1.5; d < 73; d += 7) {
            double len = std::min(4.0, 73.5 - d);
            g.fillRect(Rect(d, 0.5, len, 1));
            g.fillRect(Rect(d, 73.5, len, 1));
            g.fillRect(Rect(0.5, d, 1, len));
            g.fillRect(Rect(73.5, d, 1, len));
        }
        glyph(g, icons.vectors(), "plus", Rect(24.5, 24.5, 26, 26), palette::kGrey, scale);
    });
    icons.write("placeholderImage", {60, 60}, [&](ui::GraphicsContext& g, double scale) {
        g.setFillColor(Color::rgb(236, 238, 241));
        g.fillRect(Rect(0, 0, 60, 60));
        glyph(g, icons.vectors(), "photo", Rect(18, 18, 24, 24), Color::rgb(190, 194, 200), scale);
    });
    // Loading placeholders: the channel head, the carousel's slot and a feed photo.
    struct Placeholder {
        const char* name;
        ui::Size size;
    };
    for (const Placeholder& p : {Placeholder{"channel_loading", {375, 164}}, Placeholder{"channel_top_loading", {375, 210}},
                                 Placeholder{"dynamic_loading", {300, 300}}}) {
        // The gradient runs from corner to corner, and the glyph stays 40 points whatever the
        // size. On 375 × 164 it starts at 167.5, 62.
        icons.write(p.name, p.size, [&icons, p](ui::GraphicsContext& g, double scale) {
            paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, p.size.width, p.size.height)), {0, 0},
                                  {p.size.width, p.size.height}, {{0, Color::rgb(240, 242, 245)}, {1, Color::rgb(226, 229, 234)}});
            double s = 40;
            glyph(g, icons.vectors(), "photo", Rect((p.size.width - s) / 2, (p.size.height - s) / 2, s, s),
                  Color::rgb(196, 200, 206), scale);
        });
    }
    // The activity page's notice while an activity has no comment: a speech bubble over the words.
    icons.write("dynamic_no_comment", {120, 60}, [&icons](ui::GraphicsContext& g, double scale) {
        // The bubble is centred on x = 60 and ends at y = 34; the words get a strip from 38 to 56,
        // so the two do not touch.
        glyph(g, icons.vectors(), "message-circle", Rect(44, 2, 32, 32), Color::rgb(196, 200, 206), scale);
        paint::centredText(g, "还没有评论", Rect(0, 38, 120, 18), 12, false, palette::kGrey);
    });
    // The channel page's notices while a channel has no activity yet.
    icons.write("channel_no_activity", {120, 60}, [&icons](ui::GraphicsContext& g, double scale) {
        // Same positions as the comment notice above, so the two notices line up; change both
        // together.
        glyph(g, icons.vectors(), "photo", Rect(44, 2, 32, 32), Color::rgb(196, 200, 206), scale);
        paint::centredText(g, "还没有动态", Rect(0, 38, 120, 18), 12, false, palette::kGrey);
    });
    // The chat guide's lit share-panel button.
    icons.write("guide_chat_more", {44, 45}, [&icons](ui::GraphicsContext& g, double scale) {
        // Disc, ring and plus share the centre 22, 22.5. The ring's 32 points equal what `ring`
        // draws for a 36-point button, and the plus is almost the same size, so the lit copy
        // resembles the real one.
        g.setFillColor(Color::whiteColor());
        g.fillEllipse(Rect(4, 4.5, 36, 36));
        auto ring = ui::BezierPath::ovalInRect(Rect(6, 6.5, 32, 32));
        ring.setLineWidth(1.5);
        g.setStrokeColor(palette::kAccent);
        g.strokePath(ring);
        glyph(g, icons.vectors(), "plus", Rect(12, 12.5, 20, 20), palette::kAccent, scale);
    });
    icons.plain("eula_close", 20, "circle", palette::kGrey);
    icons.plain("eula_open", 20, "circle-check-filled", palette::kAccent);
    // The guide's nodding hands fill the 40 × 55 frames the guide gives them.
    for (bool down : {false, true})
        icons.write(down ? "gesture_down" : "gesture", {40, 55}, [&icons, down](ui::GraphicsContext& g, double scale) {
            g.saveState();
            g.setShadow({0, 1}, 3, Color::black().withAlpha(0.35));
            // A square box of 40 is centred in the height of 55: (55 - 40) / 2 = 7.5. The shadow
            // set above gives the white hand an edge on light backgrounds.
            glyph(g, icons.vectors(), down ? "hand-finger-down" : "hand-finger", Rect(0, 7.5, 40, 40), Color::whiteColor(),
                  scale);
            g.restoreState();
        });
    // The discovery list of the spare components.
    icons.disc("ff_IconShowAlbum", 28, "photo", Color::rgb(255, 170, 60), Color::whiteColor(), 0.6);
    // At side 28 a share of 0.6 gives a glyph of 16.8 points, a little more than the default
    // would.
    icons.disc("ff_IconQRCode", 28, "qrcode", Color::rgb(80, 150, 240), Color::whiteColor(), 0.6);
    icons.disc("ff_IconShake", 28, "device-mobile-vibration", Color::rgb(120, 110, 230), Color::whiteColor(), 0.6);
    icons.disc("ff_IconLocationService", 28, "map-pin", palette::kAccent, Color::whiteColor(), 0.6);
    icons.disc("ff_IconBottle", 28, "bottle", Color::rgb(40, 180, 200), Color::whiteColor(), 0.6);
    icons.disc("MoreGame", 28, "sparkles", Color::rgb(250, 120, 90), Color::whiteColor(), 0.6);
    // The sample profile menu and album of the spare components.
    icons.disc("MoreMyAlbum", 28, "photo", Color::rgb(80, 150, 240), Color::whiteColor(), 0.6);
    icons.disc("MoreMyFavorites", 28, "heart", Color::rgb(240, 90, 110), Color::whiteColor(), 0.6);
    icons.disc("MoreMyBankCard", 28, "tag", Color::rgb(60, 170, 120), Color::whiteColor(), 0.6);
    icons.disc("MoreExpressionShops", 28, "mood-smile", Color::rgb(255, 180, 40), Color::whiteColor(), 0.6);
    icons.disc("MoreSetting", 28, "settings", Color::rgb(120, 130, 150), Color::whiteColor(), 0.6);
    icons.disc("MeIcon", 60, "user", Color::rgb(214, 218, 224), Color::whiteColor(), 0.7);
    icons.disc("bottleButtonFish", 60, "bottle", Color::rgb(40, 180, 200), Color::whiteColor(), 0.6);
    // The water drop's spinner: a refresh arrow in the drop's grey.
    icons.plain("circle", 20, "refresh", Color::rgb(190, 184, 178));
}

// Gender, voice and location marks in the gender colours the rows use.
void genderMarks(IconWriter& icons) {
    for (bool female : {true, false}) {
        const Color c = female ? palette::kFemale : palette::kMale;
        // Used for the label and site names; the voice names below are written out because they
        // spell the word differently.
        const std::string suffix = female ? "famale" : "male";
        icons.disc("label_" + suffix, 13, female ? "gender-female" : "gender-male", c, Color::whiteColor(), 0.8);
        // 10 × 13: the pin's own width, no side margin.
        icons.write("icon_site_" + suffix, {10, 13}, [&icons, c](ui::GraphicsContext& g, double scale) {
            // The box of 13 is wider than the picture and hangs out by 1.5 points left and right,
            // so the glyph keeps its full height while its sides are cropped evenly.
            glyph(g, icons.vectors(), "map-pin-filled", Rect(-1.5, 0, 13, 13), c, scale);
        });
        icons.plain(female ? "label_voice_female" : "label_voice_male", 13, "volume", c);
    }
}

}  // namespace

// The writer lives only for this call. A new group of icons has to be called from here to reach
// the bundle.
void makeIconSetArt(BundleWriter& out, const VectorSource& vectors) {
    IconWriter icons(out, vectors);
    tabBar(icons);
    navigation(icons);
    feedAndChat(icons);
    library(icons);
    genderMarks(icons);
}

}  // namespace resgen
