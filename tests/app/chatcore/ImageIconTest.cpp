/*
 * Checks the icons that stand in for pictures: three parts of a string settle a hue, a saturation
 * and a brightness, and an image is drawn in a given colour with a letter on top. The cases
 * compare strings in pairs, bound the three components and read pixels back from drawn images.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/service/chat/ImageIcon.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ImageIconTest : public testenv::Test {};

struct ColourCase {
    const char* a;
    const char* b;
    bool same;
};

TEST_F(ImageIconTest, ColourDependsOnlyOnTheThreeThirds) {
    // A part is length / 3 characters and the remainder is dropped: "abcdefgh" has 8, so its parts
    // are ab, cd and ef, the same as for "abcdef".
    const ColourCase cases[] = {
        {"ab", "", true},                   // shorter than 3: three empty parts
        {"a", "xy", true},
        {"abcdefg", "abcdef", true},        // the 7th character is not used
        {"abcdefgh", "abcdef", true},
        {"abcdef", "abcdeg", false},        // the third part differs
        {"conv-one-id", "conv-two-id", false},
        {"中文名字啊呀", "中文名字啊呀x", true},  // thirds count UTF-16 units
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ImageIcon::hsbWithString(c.a) == ImageIcon::hsbWithString(c.b), c.same);
        EXPECT_EQ(ImageIcon::colorWithString(c.a) == ImageIcon::colorWithString(c.b), c.same);
    }
}

TEST_F(ImageIconTest, ComponentsStayInTheirRanges) {
    for (const char* text : {"", "a", "5669f1f960b2c82f3a2b4b58", "任意的会话编号", "zzzzzzzzzzzzzzzzzz"}) {
        auto hsb = ImageIcon::hsbWithString(text);
        EXPECT_GE(hsb.hue, 0);
        EXPECT_LE(hsb.hue, 255.0 / 256);
        EXPECT_GE(hsb.saturation, 0.5);
        // 0.99609375 is 0.5 + 127/256, so saturation and brightness stay in the upper half and
        // below 1.
        EXPECT_LE(hsb.saturation, 0.99609375);
        EXPECT_GE(hsb.brightness, 0.5);
        EXPECT_LE(hsb.brightness, 0.99609375);
        EXPECT_EQ(ImageIcon::hashNumberFromString(text), ImageIcon::hashNumberFromString(text));
    }
}

TEST_F(ImageIconTest, IconIsARoundedSquareWithAWhiteLetter) {
    auto colour = ui::Color::hsb(0.6, 0.8, 0.5);
    auto plain = ImageIcon::imageWithColor(colour, "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), (ui::Size{50, 50}));
    EXPECT_LT(plain->colorAt(0, 0).a, 0.1);  // rounded corner
    auto middle = plain->colorAt(50, 50);
    EXPECT_NEAR(middle.r, colour.r, 0.02);
    EXPECT_NEAR(middle.g, colour.g, 0.02);
    EXPECT_NEAR(middle.b, colour.b, 0.02);

    auto lettered = ImageIcon::imageWithColor(colour, "W");
    int white = 0;
    for (int y = 0; y < lettered->pixelHeight(); ++y)
        for (int x = 0; x < lettered->pixelWidth(); ++x) {
            auto c = lettered->colorAt(x, y);
            // The fill has brightness 0.5, so none of its channels can pass 0.95; pixels counted
            // here come from the letter.
            if (c.r > 0.95 && c.g > 0.95 && c.b > 0.95) ++white;
        }
    EXPECT_GT(white, 50);
}

}  // namespace
