#include "tools/resgen/VoiceRecordArt.h"

#include <cmath>
#include <string>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

using ui::Color;
using ui::Rect;

// A microphone capsule on a stand.
ui::ImagePtr microphone() {
    return ui::Image::draw({50, 99}, 2, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::whiteColor());
        g.fillPath(ui::BezierPath::roundedRect(Rect(12, 8, 26, 50), 13));
        g.setStrokeColor(Color::whiteColor());
        auto cradle = ui::BezierPath::arc({25, 44}, 19, 0, M_PI, true);
        cradle.setLineWidth(3.5);
        cradle.setLineCap(ui::LineCap::Round);
        g.strokePath(cradle);
        auto stand = ui::BezierPath();
        stand.moveTo({25, 63});
        stand.lineTo({25, 82});
        stand.moveTo({13, 84});
        stand.lineTo({37, 84});
        stand.setLineWidth(3.5);
        stand.setLineCap(ui::LineCap::Round);
        g.strokePath(stand);
    });
}

// `level` bars (1 to 8) from the bottom up, each a little wider than the one below.
ui::ImagePtr signal(int level) {
    return ui::Image::draw({18, 61}, 2, [level](ui::GraphicsContext& g) {
        g.setFillColor(Color::whiteColor());
        for (int i = 0; i < level; ++i) {
            double y = 61 - 3 - i * 7.5;
            double w = 4 + i * 2;
            g.fillPath(ui::BezierPath::roundedRect(Rect(0, y - 3, w, 3), 1.5));
        }
    });
}

// A curved arrow turning back over the top: the recording is thrown away on release.
ui::ImagePtr cancel() {
    return ui::Image::draw({100, 100}, 2, [](ui::GraphicsContext& g) {
        g.setStrokeColor(Color::whiteColor());
        ui::BezierPath curve;
        curve.moveTo({74, 78});
        curve.lineTo({74, 58});
        curve.addArc({50, 58}, 24, 0, -M_PI, false);
        curve.lineTo({26, 62});
        curve.setLineWidth(7);
        curve.setLineCap(ui::LineCap::Round);
        curve.setLineJoin(ui::LineJoin::Round);
        g.strokePath(curve);
        g.setFillColor(Color::whiteColor());
        ui::BezierPath head;
        head.moveTo({12, 58});
        head.lineTo({40, 58});
        head.lineTo({26, 78});
        head.close();
        g.fillPath(head);
    });
}

// One frame of the auto-reply animation, a screen-sized picture shown over the chat: a
// speaker in a dark rounded square at the middle sending out `waves` (0 to 3) sound waves.
ui::ImagePtr autoReplyFrame(int waves) {
    const double w = 320, h = 568;
    return ui::Image::draw({w, h}, 2, [waves, w, h](ui::GraphicsContext& g) {
        const Rect box(w / 2 - 70, h / 2 - 70, 140, 140);
        g.setFillColor(Color::black().withAlpha(0.6));
        g.fillPath(ui::BezierPath::roundedRect(box, 14));
        const ui::Point centre{w / 2 - 18, h / 2 - 12};
        g.setFillColor(Color::whiteColor());
        g.fillPath(paint::speaker(Rect(centre.x - 26, centre.y - 24, 40, 48)));
        for (int i = 0; i < waves; ++i) {
            auto wave = ui::BezierPath::arc(centre, 26 + i * 12, -M_PI / 4, M_PI / 4, true);
            wave.setLineWidth(4);
            wave.setLineCap(ui::LineCap::Round);
            g.setStrokeColor(Color::whiteColor().withAlpha(1.0 - i * 0.2));
            g.strokePath(wave);
        }
        paint::centredText(g, "自动回复", Rect(box.origin.x, box.origin.y + 100, box.size.width, 28), 15, true,
                           Color::whiteColor());
    });
}

}  // namespace

void makeVoiceRecordArt(BundleWriter& out) {
    // The five frames "autoreply_1" to "autoreply_5": the waves grow, then stay at full.
    const int waves[] = {0, 1, 2, 3, 3};
    for (int i = 0; i < 5; ++i) out.writeRetinaPNG("autoreply_" + std::to_string(i + 1), autoReplyFrame(waves[i]));
    out.writeRetinaPNG("RecordingBkg", microphone());
    for (int level = 1; level <= 8; ++level) out.writeRetinaPNG("RecordingSignal00" + std::to_string(level), signal(level));
    out.writeRetinaPNG("RecordCancel", cancel());
}

}  // namespace resgen
