#include <gtest/gtest.h>

#include "app/chatkit/XHMessageAvatorFactory.h"
#include "tests/support/TestEnvironment.h"

namespace {

using XHMessageAvatorFactoryTest = testenv::Test;

// Whether the pixel at (x, y) of a scale-1 picture is cut away.
bool cut(const ui::ImagePtr& image, int x, int y) { return image->colorAt(x, y).a < 0.05; }

// The largest corner pixel run that is cut along the top row: about the corner radius less
// the arc's inner bulge, a stable way to compare radii.
int cutAlongTopRow(const ui::ImagePtr& image) {
    int n = 0;
    while (n < image->pixelWidth() && cut(image, n, 0)) ++n;
    return n;
}

TEST_F(XHMessageAvatorFactoryTest, ShapesAndRadii) {
    auto square = ui::Image::filled({40, 40}, 2, ui::Color::red());  // 80 × 80 pixels at 2×
    EXPECT_EQ(XHMessageAvatorFactory::avatarImageNamed(square, XHMessageAvatorTypeNormal), square);

    struct Case {
        int64_t type;
        double radius;  // the radius the copy must match
    };
    for (const Case& c : {Case{XHMessageAvatorTypeRounded, 8}, Case{7, 8}, Case{-1, 8}, Case{XHMessageAvatorTypeCircle, 20}}) {
        SCOPED_TRACE(c.type);
        auto shaped = XHMessageAvatorFactory::avatarImageNamed(square, c.type);
        ASSERT_TRUE(shaped);
        EXPECT_NE(shaped, square);
        // A 2× picture of 40 × 40 points comes back as 40 × 40 pixels at scale 1.
        EXPECT_EQ(shaped->scale(), 1);
        EXPECT_EQ(shaped->pixelWidth(), 40);
        EXPECT_EQ(shaped->pixelHeight(), 40);
        auto reference = XHMessageAvatorFactory::createRoundedWithRadius(square, c.radius);
        EXPECT_EQ(cutAlongTopRow(shaped), cutAlongTopRow(reference));
        EXPECT_TRUE(cut(shaped, 0, 0));
        EXPECT_FALSE(cut(shaped, 20, 20));
        EXPECT_FALSE(cut(shaped, 20, 0));  // the middle of the edge stays
    }
    // Radius 0 rounds with 8; a circle leaves nothing of the corners' diagonals.
    EXPECT_EQ(cutAlongTopRow(XHMessageAvatorFactory::createRoundedWithRadius(square, 0)),
              cutAlongTopRow(XHMessageAvatorFactory::createRoundedWithRadius(square, 8)));
    auto circle = XHMessageAvatorFactory::avatarImageNamed(square, XHMessageAvatorTypeCircle);
    EXPECT_TRUE(cut(circle, 5, 5));
    EXPECT_FALSE(cut(XHMessageAvatorFactory::createRoundedWithRadius(square, 8), 5, 5));
    EXPECT_GT(cutAlongTopRow(circle), 10);

    EXPECT_EQ(XHMessageAvatorFactory::avatarImageNamed(nullptr, XHMessageAvatorTypeCircle), nullptr);
}

}  // namespace
