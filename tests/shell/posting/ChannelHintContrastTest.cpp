#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/render/Renderer.h"
#include "tests/shell/posting/PostingFixture.h"

namespace postingtest {
namespace {

constexpr int kChannelThemes = 50;
constexpr double kScale = 2;

// Relative luminance of an sRGB colour, as contrast guidelines define it.
double luminance(const ui::Color& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

bool grey(const ui::Color& c) { return std::fabs(c.r - c.g) < 0.06 && std::fabs(c.g - c.b) < 0.06; }

// The hint "取个频道名吧" as the composer paints it over each channel theme: its letters
// against what lies right around them (within 1.5 points), by the brightest tenth, as the
// themes' own table reads white text over their bright parts.
TEST_F(PostingTest, TheChannelNameHintReadsOnEveryTheme) {
    auto popup = present(TQPopupView::kChannelCategory);
    const auto& picture = popup->channelBackgroundImageView();
    const auto& field = popup->channelNmaeTextField();
    ASSERT_EQ(field->placeholder(), TQPopupView::kChannelNamePlaceholder);
    ASSERT_TRUE(field->text().empty());

    // Where the letters are: the hint painted on black.
    picture->setImage(nullptr);
    picture->setBackgroundColor(ui::Color::black());
    auto onBlack = ui::Renderer::render(*picture, kScale);
    ASSERT_TRUE(onBlack);
    const int w = onBlack->pixelWidth(), h = onBlack->pixelHeight();
    const ui::Rect f = field->frame();
    const int x0 = int(f.x() * kScale), x1 = int(f.maxX() * kScale), y0 = int(f.y() * kScale),
              y1 = std::min(h, int(f.maxY() * kScale));
    std::vector<char> letter(size_t(w) * size_t(h), 0), ink(size_t(w) * size_t(h), 0);
    size_t letterPixels = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            ui::Color c = onBlack->colorAt(x, y);
            double l = luminance(c);
            ink[size_t(y) * size_t(w) + size_t(x)] = l > 0.01;
            // The letters' cores (not their smoothed edges, nor a coloured caret).
            if (grey(c) && l > 0.2) {
                letter[size_t(y) * size_t(w) + size_t(x)] = 1;
                ++letterPixels;
            }
        }
    ASSERT_GT(letterPixels, 200u) << "the hint is painted";
    // Around the letters: within 3 pixels of a core, outside every inked pixel.
    std::vector<size_t> around;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (ink[size_t(y) * size_t(w) + size_t(x)]) continue;
            bool near = false;
            for (int dy = -3; dy <= 3 && !near; ++dy)
                for (int dx = -3; dx <= 3 && !near; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < w && ny < h && letter[size_t(ny) * size_t(w) + size_t(nx)];
                }
            if (near) around.push_back(size_t(y) * size_t(w) + size_t(x));
        }
    ASSERT_GT(around.size(), 200u);

    picture->setBackgroundColor(ui::Color::clear());
    for (int n = 1; n <= kChannelThemes; ++n) {
        const std::string name = "theme_channel_" + std::to_string(n) + ".jpg";
        auto theme = ui::Image::named(name);
        ASSERT_TRUE(theme) << name;
        picture->setImage(theme);
        auto shown = ui::Renderer::render(*picture, kScale);
        ASSERT_TRUE(shown);
        std::vector<double> letters, surround;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (letter[size_t(y) * size_t(w) + size_t(x)]) letters.push_back(luminance(shown->colorAt(x, y)));
        for (size_t i : around) surround.push_back(luminance(shown->colorAt(int(i % size_t(w)), int(i / size_t(w)))));
        std::sort(letters.begin(), letters.end());
        std::sort(surround.begin(), surround.end());
        const double letterTone = letters[letters.size() / 2];
        const double brightAround = surround[surround.size() * 9 / 10];
        EXPECT_GE(contrast(letterTone, brightAround), 3.0) << name << ": the hint fades into the picture";
    }
}

}  // namespace
}  // namespace postingtest
