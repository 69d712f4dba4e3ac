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
}

}  // namespace resgen
