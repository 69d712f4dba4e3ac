#include "tools/resgen/ThemeArt.h"

#include <cstdio>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"
#include "tools/resgen/SceneArt.h"

namespace resgen {

namespace {

constexpr double kQuality = 0.8;

// A scene of its own for each number; a soft darkening at the bottom keeps the white outlined
// labels over it readable.
ui::ImagePtr theme(double w, double h, uint32_t variant) {
    return ui::Image::draw({w, h}, 1, [&](ui::GraphicsContext& g) {
        paintScene(g, w, h, variant);
        paint::linearGradient(g, ui::BezierPath::rect(ui::Rect(0, h * 0.55, w, h * 0.45)), {0, h * 0.55}, {0, h},
                              {{0, ui::Color::black().withAlpha(0)}, {1, ui::Color::black().withAlpha(0.22)}});
    }, true);
}

std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

}  // namespace

void makeThemeArt(BundleWriter& out) {
    for (int n = 1; n <= kChannelThemes; ++n)
        out.writeJPEG(numbered("theme_channel_%d.jpg", n), theme(kThemeWidth, kChannelThemeHeight, uint32_t(n - 1)), kQuality);
    for (int n = 1; n <= kActivityThemes; ++n)
        out.writeJPEG(numbered("theme_dynamic_%d.jpg", n), theme(kThemeWidth, kActivityThemeHeight, uint32_t(n * 3 + 1)),
                      kQuality);
}

}  // namespace resgen
