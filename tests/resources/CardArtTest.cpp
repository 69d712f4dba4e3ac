// The card pictures are what users collect and show everywhere: each figure must be a picture of
// its own (a copied or fallen-back file shows two cards as one), and each card's name must stay
// readable on its face.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Paths.h"
#include "platform/ui/image/Image.h"
#include "tests/resources/PictureDifference.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::vector<int64_t> seededCardNumbers() {
    std::vector<int64_t> numbers;
    auto bytes = fnd::paths::readFile(fnd::paths::resource("seed/cards.json"));
    if (!bytes) return numbers;
    for (const auto& item : nlohmann::json::parse(bytes->begin(), bytes->end()))
        numbers.push_back(item.at("cardNo").get<int64_t>());
    return numbers;
}

// Relative luminance of a colour laid over white (sRGB, as contrast guidelines define it).
double luminance(const ui::Color& c) {
    auto linear = [&](double v) {
        v = v * c.a + (1 - c.a);
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

class CardArtTest : public testenv::Test {};

TEST_F(CardArtTest, EveryCardFigureIsAPictureOfItsOwn) {
    auto numbers = seededCardNumbers();
    ASSERT_FALSE(numbers.empty());
    numbers.push_back(0);  // the figure of a card the catalogue does not know
    std::vector<std::pair<std::string, ui::ImagePtr>> figures;
    for (int64_t n : numbers) {
        std::string name = "card_figure_" + std::to_string(n);
        auto image = ui::Image::named(name);
        ASSERT_TRUE(image) << name;
        figures.emplace_back(name, image);
    }
    // Not merely different bytes: a near copy (a recoloured ring around one character) fails too.
    for (size_t i = 0; i < figures.size(); ++i)
        for (size_t j = i + 1; j < figures.size(); ++j)
            EXPECT_GT(picturetest::meanDifference(*figures[i].second, *figures[j].second), 0.02)
                << figures[i].first << " looks like " << figures[j].first;
}

TEST_F(CardArtTest, EveryCardNameStandsOutFromItsFace) {
    auto numbers = seededCardNumbers();
    ASSERT_FALSE(numbers.empty());
    for (int64_t n : numbers) {
        std::string name = "card_" + std::to_string(n);
        auto card = ui::Image::named(name);
        ASSERT_TRUE(card) << name;
        // The name sits in the lower quarter of the face. The band's commonest tone is the
        // ground; the text is the tone farthest from it that a few hundred pixels share.
        int w = card->pixelWidth(), h = card->pixelHeight();
        std::vector<double> tones;
        for (int y = int(h * 0.76); y < int(h * 0.91); ++y)
            for (int x = int(w * 0.1); x < int(w * 0.9); ++x) tones.push_back(luminance(card->colorAt(x, y)));
        ASSERT_GT(tones.size(), 1000u);
        std::sort(tones.begin(), tones.end());
        double ground = tones[tones.size() / 2];
        double darkText = tones[tones.size() / 100], lightText = tones[tones.size() - 1 - tones.size() / 100];
        double ratio = std::max(contrastRatio(ground, darkText), contrastRatio(ground, lightText));
        EXPECT_GE(ratio, 4.5) << name << ": the name is hard to read on its face";
    }
}

}  // namespace
