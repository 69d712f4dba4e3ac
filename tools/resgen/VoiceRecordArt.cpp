#include "tools/resgen/VoiceRecordArt.h"

#include <cmath>
#include <string>

#include "platform/ui/graphics/BezierPath.h"
#include "platform/ui/graphics/GraphicsContext.h"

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

}  // namespace

void makeVoiceRecordArt(BundleWriter& out) {
    out.writeRetinaPNG("RecordingBkg", microphone());
    for (int level = 1; level <= 8; ++level) out.writeRetinaPNG("RecordingSignal00" + std::to_string(level), signal(level));
    out.writeRetinaPNG("RecordCancel", cancel());
}

}  // namespace resgen
