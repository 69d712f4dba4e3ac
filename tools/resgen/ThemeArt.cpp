#include "tools/resgen/ThemeArt.h"

#include <cstdio>

#include "platform/ui/image/Image.h"
#include "tools/resgen/Paint.h"

namespace resgen {

namespace {

constexpr double kQuality = 0.8;

// A calm two-tone gradient with a few soft, blurred discs; `seed` fixes hue and layout.
ui::ImagePtr theme(double w, double h, uint32_t seed, double hueShift) {
    return ui::Image::draw({w, h}, 1, [&](ui::GraphicsContext& g) {
        paint::Sequence seq(seed);
        double hue = paint::hueFor(seed) + hueShift;
        double hue2 = hue + seq.between(0.04, 0.14);
        paint::linearGradient(g, ui::BezierPath::rect(ui::Rect(0, 0, w, h)), {0, 0}, {w * seq.between(0.2, 0.8), h},
                              {{0, ui::Color::hsb(hue, 0.28, 0.96)}, {1, ui::Color::hsb(hue2, 0.45, 0.78)}});
        double unit = std::min(w, h);
        int discs = 5 + int(seq.next() * 4);
        for (int i = 0; i < discs; ++i) {
            ui::Point c{seq.between(-0.1, 1.1) * w, seq.between(-0.1, 1.1) * h};
            double r = unit * seq.between(0.25, 0.7);
            double light = seq.next() < 0.6 ? 1.0 : 0.55;
            paint::radialGlow(g, c, r, ui::Color::hsb(hue + seq.between(-0.06, 0.06), 0.25, light, seq.between(0.12, 0.3)));
        }
        // A gentle darkening at the bottom keeps white text over the picture readable.
        paint::linearGradient(g, ui::BezierPath::rect(ui::Rect(0, h * 0.55, w, h * 0.45)), {0, h * 0.55}, {0, h},
                              {{0, ui::Color::black().withAlpha(0)}, {1, ui::Color::black().withAlpha(0.18)}});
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
        out.writeJPEG(numbered("theme_channel_%d.jpg", n), theme(kThemeWidth, kChannelThemeHeight, uint32_t(n), 0), kQuality);
    for (int n = 1; n <= kActivityThemes; ++n)
        out.writeJPEG(numbered("theme_dynamic_%d.jpg", n), theme(kThemeWidth, kActivityThemeHeight, uint32_t(100 + n), 0.02),
                      kQuality);
}

}  // namespace resgen
