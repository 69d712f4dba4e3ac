#include "tools/resgen/ChatKitArt.h"

#include <cmath>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

using ui::Color;
using ui::Rect;

ui::ImagePtr draw(double w, double h, const std::function<void(ui::GraphicsContext&)>& body) {
    return ui::Image::draw({w, h}, 2, body);
}

// A neutral head and shoulders on a soft grey disc.
ui::ImagePtr avatarPlaceholder() {
    return draw(40, 40, [](ui::GraphicsContext& g) {
        auto disc = ui::BezierPath::ovalInRect(Rect(0, 0, 40, 40));
        paint::linearGradient(g, disc, {0, 0}, {0, 40}, {{0, Color::rgb(214, 218, 224)}, {1, Color::rgb(186, 192, 200)}});
        g.clipToPath(disc);
        g.setFillColor(Color::whiteColor().withAlpha(0.92));
        g.fillPath(paint::bust(Rect(5, 7, 30, 33)));
    });
}

// A speaker dot with `waves` arcs; own bubbles (on the right) face left, received ones right.
ui::ImagePtr speakerFrame(bool own, int waves) {
    const Color ink = own ? Color::rgb(60, 88, 120) : Color::rgb(96, 102, 110);
    return draw(20, 20, [&](ui::GraphicsContext& g) {
        if (own) {
            g.translate(20, 0);
            g.scaleBy(-1, 1);
        }
        g.setFillColor(ink);
        g.fillEllipse(Rect(3, 8, 4, 4));
        g.setStrokeColor(ink);
        for (int i = 1; i <= waves; ++i) {
            auto arc = ui::BezierPath::arc({5, 10}, 4.5 * i, -M_PI / 4, M_PI / 4, true);
            arc.setLineWidth(1.8);
            arc.setLineCap(ui::LineCap::Round);
            g.strokePath(arc);
        }
    });
}

// A red disc with a white exclamation mark.
ui::ImagePtr sendFailed() {
    return draw(20, 20, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::rgb(235, 72, 72));
        g.fillEllipse(Rect(1, 1, 18, 18));
        g.setFillColor(Color::whiteColor());
        g.fillPath(ui::BezierPath::roundedRect(Rect(9, 4.5, 2, 7.5), 1));
        g.fillEllipse(Rect(8.9, 13.2, 2.2, 2.2));
    });
}

// The flat input bar's background: a hairline along the top of white (tiled sideways).
ui::ImagePtr inputBarFlat() {
    return draw(4, 4, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::whiteColor());
        g.fillRect(Rect(0, 0, 4, 4));
        g.setFillColor(Color::rgb(200, 200, 204));
        g.fillRect(Rect(0, 0, 4, 0.5));
    });
}

// The classic input bar: a soft grey gradient under a darker top line.
ui::ImagePtr inputBarBackground() {
    return draw(8, 40, [](ui::GraphicsContext& g) {
        paint::linearGradient(g, ui::BezierPath::rect(Rect(0, 0, 8, 40)), {0, 0}, {0, 40},
                              {{0, Color::rgb(246, 246, 248)}, {1, Color::rgb(222, 223, 227)}});
        g.setFillColor(Color::rgb(170, 172, 178));
        g.fillRect(Rect(0, 0, 8, 1));
    });
}

// The classic field's frame: a rounded outline with a faint inner shade, open in the middle.
ui::ImagePtr inputFieldCover() {
    return draw(32, 40, [](ui::GraphicsContext& g) {
        auto outer = ui::BezierPath::roundedRect(Rect(1, 3, 30, 35), 8);
        outer.setLineWidth(1);
        g.setStrokeColor(Color::rgb(168, 170, 176));
        g.strokePath(outer);
        auto shade = ui::BezierPath::roundedRect(Rect(1.5, 3.5, 29, 34), 7.5);
        shade.setLineWidth(1);
        g.setStrokeColor(Color::black().withAlpha(0.06));
        g.strokePath(shade);
    });
}

// The picture of a shared place: a pale street map with a red pin in the middle.
ui::ImagePtr locationPicture() {
    return draw(120, 120, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::rgb(236, 232, 222));
        g.fillRect(Rect(0, 0, 120, 120));
        g.setFillColor(Color::rgb(200, 226, 190));
        g.fillRect(Rect(70, 8, 42, 30));
        g.setFillColor(Color::rgb(178, 212, 236));
        g.fillRect(Rect(0, 86, 120, 14));
        g.setStrokeColor(Color::whiteColor());
        g.setLineWidth(5);
        g.strokeLine({0, 52}, {120, 44});
        g.strokeLine({38, 0}, {46, 120});
        g.setLineWidth(3);
        g.strokeLine({0, 18}, {120, 26});
        g.strokeLine({88, 0}, {92, 86});
        g.setFillColor(Color::black().withAlpha(0.18));
        g.fillEllipse(Rect(52, 62, 16, 6));
        g.setFillColor(Color::rgb(226, 62, 58));
        g.fillPath(paint::pin(Rect(48, 30, 24, 36)));
    });
}

}  // namespace

void makeChatKitArt(BundleWriter& out) {
    out.writeRetinaPNG("avator", avatarPlaceholder());
    for (bool own : {true, false}) {
        const std::string prefix = own ? "Sender" : "Receiver";
        for (int frame = 0; frame < 4; ++frame)
            out.writeRetinaPNG(prefix + "VoiceNodePlaying00" + std::to_string(frame), speakerFrame(own, frame));
        out.writeRetinaPNG(prefix + "VoiceNodePlaying", speakerFrame(own, 3));
    }
    out.writeRetinaPNG("messageSendFail", sendFailed());
    out.writeRetinaPNG("input-bar-flat", inputBarFlat());
    out.writeRetinaPNG("input-bar-background", inputBarBackground());
    out.writeRetinaPNG("input-field-cover", inputFieldCover());
    out.writeRetinaPNG("Fav_Cell_Loc", locationPicture());
}

}  // namespace resgen
