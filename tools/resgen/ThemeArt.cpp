#include "tools/resgen/ThemeArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ui/image/Image.h"
#include "tools/resgen/EmojiArt.h"
#include "tools/resgen/Paint.h"
#include "tools/resgen/SceneArt.h"

namespace resgen {

namespace {

constexpr double kQuality = 0.8;

// Relative luminance of an sRGB colour (as contrast guidelines define it).
double luminance(const ui::Color& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Mean and 90th-percentile luminance of `area` (parts of the picture's width and height).
struct Brightness {
    double mean = 0, bright = 0;
};

Brightness brightnessOf(const ui::Image& picture, const ui::Rect& area) {
    int w = picture.pixelWidth(), h = picture.pixelHeight();
    std::vector<double> tones;
    for (int y = int(area.y() * h); y < int(area.maxY() * h); y += 3)
        for (int x = int(area.x() * w); x < int(area.maxX() * w); x += 3) tones.push_back(luminance(picture.colorAt(x, y)));
    if (tones.empty()) return {};
    Brightness b;
    for (double t : tones) b.mean += t;
    b.mean /= double(tones.size());
    std::nth_element(tones.begin(), tones.begin() + long(tones.size() * 9 / 10), tones.end());
    b.bright = tones[tones.size() * 9 / 10];
    return b;
}

// A deep shade of the scene's own colour: dimmed pictures keep their look (and stay unlike
// each other) rather than all turning the same grey-blue.
ui::Color duskFor(const ui::Image& scene, const ui::Rect& area) {
    int w = scene.pixelWidth(), h = scene.pixelHeight();
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = int(area.y() * h); y < int(area.maxY() * h); y += 5)
        for (int x = int(area.x() * w); x < int(area.maxX() * w); x += 5, ++n) {
            ui::Color c = scene.colorAt(x, y);
            r += c.r, g += c.g, b += c.b;
        }
    if (n == 0) return ui::Color::black();
    auto hsb = emoji::hsbOf({r / double(n), g / double(n), b / double(n), 1});
    return ui::Color::hsb(hsb.hue, std::max(0.5, hsb.saturation), 0.12);
}

// White text over the themes must stay readable: against the mean of the area under the text
// a contrast of at least 4.5 (small labels), against its brightest tenth at least 3 (the large
// activity text over a cloud or the sun). A little under those limits here leaves room for the
// JPEG encoding.
constexpr double kMeanLimit = 1.05 / 4.5 - 0.05 - 0.006, kBrightLimit = 1.05 / 3 - 0.05 - 0.008;

// A soft dusk over the scene, strongest over the text: pale pictures get just enough of it;
// dark ones keep only the light darkening at the bottom.
ui::ImagePtr theme(double w, double h, uint32_t variant, const ui::Rect& textArea) {
    auto scene = ui::Image::draw({w, h}, 1, [&](ui::GraphicsContext& g) { paintScene(g, w, h, variant); }, true);
    const ui::Color dusk = duskFor(*scene, textArea);
    auto dimmed = [&](double strength) {
        return ui::Image::draw({w, h}, 1, [&](ui::GraphicsContext& g) {
            g.drawImage(*scene, ui::Rect(0, 0, w, h));
            if (strength > 0)
                paint::linearGradient(g, ui::BezierPath::rect(ui::Rect(0, 0, w, h)), {0, 0}, {0, h},
                                      {{0, dusk.withAlpha(strength * 0.7)},
                                       {textArea.y(), dusk.withAlpha(strength)},
                                       {textArea.maxY(), dusk.withAlpha(strength)},
                                       {1, dusk.withAlpha(strength * 0.7)}});
            paint::linearGradient(g, ui::BezierPath::rect(ui::Rect(0, h * 0.55, w, h * 0.45)), {0, h * 0.55}, {0, h},
                                  {{0, ui::Color::black().withAlpha(0)}, {1, ui::Color::black().withAlpha(0.22)}});
        }, true);
    };
    for (double strength = 0;; strength += 0.01) {
        auto picture = dimmed(strength);
        Brightness b = brightnessOf(*picture, textArea);
        if ((b.mean <= kMeanLimit && b.bright <= kBrightLimit) || strength >= 0.9) return picture;
    }
}

std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

}  // namespace

void makeThemeArt(BundleWriter& out) {
    for (int n = 1; n <= kChannelThemes; ++n)
        out.writeJPEG(numbered("theme_channel_%d.jpg", n),
                      theme(kThemeWidth, kChannelThemeHeight, uint32_t(n - 1), kChannelTextArea), kQuality);
    for (int n = 1; n <= kActivityThemes; ++n)
        out.writeJPEG(numbered("theme_dynamic_%d.jpg", n),
                      theme(kThemeWidth, kActivityThemeHeight, uint32_t(n * 3 + 1), kActivityTextArea), kQuality);
}

}  // namespace resgen
