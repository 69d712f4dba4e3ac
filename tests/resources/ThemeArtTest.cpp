// The built-in themes are meant as a choice: every channel and activity theme is a picture of
// its own, not the same scene with another tint or a repeated file; and white text over each
// of them stays readable.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/image/Image.h"
#include "tests/resources/PictureDifference.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ThemeArtTest : public testenv::Test {};

std::vector<std::pair<std::string, ui::ImagePtr>> themes(const char* pattern, int count) {
    std::vector<std::pair<std::string, ui::ImagePtr>> pictures;
    for (int n = 1; n <= count; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, pattern, n);
        pictures.emplace_back(name, ui::Image::named(name));
    }
    return pictures;
}

TEST_F(ThemeArtTest, EveryThemeIsAPictureOfItsOwn) {
    for (const auto& [pattern, count] : {std::pair{"theme_channel_%d.jpg", 50}, std::pair{"theme_dynamic_%d.jpg", 10}}) {
        auto pictures = themes(pattern, count);
        for (const auto& [name, image] : pictures) ASSERT_TRUE(image) << name;
        for (size_t i = 0; i < pictures.size(); ++i)
            for (size_t j = i + 1; j < pictures.size(); ++j)
                EXPECT_GT(picturetest::meanDifference(*pictures[i].second, *pictures[j].second, 8), 0.03)
                    << pictures[i].first << " looks like " << pictures[j].first;
    }
}

// Relative luminance of an sRGB colour, as contrast guidelines define it.
double luminance(const ui::Color& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrastWithWhite(double l) { return 1.05 / (l + 0.05); }

struct TextOverTheme {
    const char* pattern;
    int count;
    ui::Rect area;  // where white text lies, in parts of the picture's width and height
};

// The activity theme fills a feed row (its middle) and the activity page's head by aspect fill:
// the page's white name, details and text lie from under a third to three quarters down as the
// head folds. A channel head carries white names and counts over nearly all of it.
TEST_F(ThemeArtTest, WhiteTextStaysReadableOnEveryTheme) {
    const TextOverTheme table[] = {
        {"theme_dynamic_%d.jpg", 10, ui::Rect(0.03, 0.27, 0.94, 0.5)},
        {"theme_channel_%d.jpg", 50, ui::Rect(0.03, 0.08, 0.94, 0.84)},
    };
    for (const auto& row : table)
        for (const auto& [name, image] : themes(row.pattern, row.count)) {
            ASSERT_TRUE(image) << name;
            int w = image->pixelWidth(), h = image->pixelHeight();
            std::vector<double> tones;
            for (int y = int(row.area.y() * h); y < int(row.area.maxY() * h); y += 2)
                for (int x = int(row.area.x() * w); x < int(row.area.maxX() * w); x += 2)
                    tones.push_back(luminance(image->colorAt(x, y)));
            ASSERT_GT(tones.size(), 1000u) << name;
            double mean = 0;
            for (double t : tones) mean += t;
            mean /= double(tones.size());
            std::sort(tones.begin(), tones.end());
            double brightTenth = tones[tones.size() * 9 / 10];
            // Small labels read against the area as a whole (4.5, as for normal text); the large,
            // outlined activity text still reads over its brightest tenth (3, as for large text).
            EXPECT_GE(contrastWithWhite(mean), 4.5) << name << ": white labels fade into the picture";
            EXPECT_GE(contrastWithWhite(brightTenth), 3.0) << name << ": white text vanishes over its bright parts";
        }
}

}  // namespace
