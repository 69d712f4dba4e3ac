// The built-in themes are meant as a choice: every channel and activity theme is a picture of
// its own, not the same scene with another tint or a repeated file.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
