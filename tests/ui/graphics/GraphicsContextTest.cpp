/*
 * Draws small images through GraphicsContext and samples single pixels to check resizable images,
 * blending, alpha, shadows, saved state and text modes. Sources are painted in flat, contrasting
 * colours, so the colour found at a point tells which part of the source or which drawing step
 * produced it. Canvases at scale 2 have two pixels per point, so coordinates in points are doubled
 * before sampling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/Font.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::Image;
using ui::ImagePtr;
using ui::Rect;

const Color kYellow{1, 1, 0, 1};

// 30 × 30 points: green corners, red edges, and a 10 × 10 middle that is blue on its left
// half and yellow on its right half.
ImagePtr capsImage() {
    return Image::draw({30, 30}, 1, [](ui::GraphicsContext& g) {
        // Red goes over everything first and the corners and middle are painted on top, so red is
        // left only on the edges. Another order would cover them.
        g.setFillColor(Color::red());
        g.fillRect(Rect(0, 0, 30, 30));
        g.setFillColor(Color::green());
        for (auto r : {Rect(0, 0, 10, 10), Rect(20, 0, 10, 10), Rect(0, 20, 10, 10), Rect(20, 20, 10, 10)}) g.fillRect(r);
        g.setFillColor(Color::blue());
        g.fillRect(Rect(10, 10, 5, 10));
        g.setFillColor(kYellow);
        g.fillRect(Rect(15, 10, 5, 10));
    });
}

class GraphicsContextTest : public testenv::Test {};

TEST_F(GraphicsContextTest, ResizableImagesKeepTheirCapsWhenStretchedOrTiled) {
    ImagePtr source = capsImage();
    ui::EdgeInsets caps{10, 10, 10, 10};
    struct Case {
        ui::ImageResizingMode mode;
        // The middle is 10 points wide in the source and 80 in the destination. Stretched 8 times,
        // 7 points in comes from source point 0.875, on the blue half. Tiled, it is source point
        // 7, on the yellow half.
        Color at17;  // 7 points into the middle: tiled repeats the 10-point middle, stretched spreads it
    } cases[] = {{ui::ImageResizingMode::Stretch, Color::blue()}, {ui::ImageResizingMode::Tile, kYellow}};
    for (const auto& c : cases) {
        ImagePtr resizable = source->resizable(caps, c.mode);
        ImagePtr painted = Image::draw({100, 40}, 2, [&](ui::GraphicsContext& g) { g.drawImage(*resizable, Rect(0, 0, 100, 40)); });
        // Takes points and samples pixels: x = 9.5 reads column 19, the last one inside the left
        // cap.
        auto at = [&](double x, double y) { return painted->colorAt(int(x * 2), int(y * 2)); };
        // The last two points lie half a point inside their caps, so a cap that was scaled or bled
        // into its neighbour would show there.
        for (auto corner : {ui::Point{5, 5}, {95, 5}, {5, 35}, {95, 35}, {9.5, 9.5}, {90.5, 30.5}}) EXPECT_COLOR(at(corner.x, corner.y), Color::green());
        for (auto edge : {ui::Point{50, 5}, {50, 35}, {5, 20}, {95, 20}}) EXPECT_COLOR(at(edge.x, edge.y), Color::red());
        EXPECT_COLOR(at(12, 20), Color::blue());
        EXPECT_COLOR(at(17, 20), c.at17);
        // 78 points into the middle is yellow in both modes: 78 / 8 = 9.75 when stretched, and 8
        // points into the last tile when tiled.
        EXPECT_COLOR(at(88, 20), kYellow);
    }
    // A plain image stretches as a whole.
    ImagePtr plain = Image::draw({100, 40}, 1, [&](ui::GraphicsContext& g) { g.drawImage(*source, Rect(0, 0, 100, 40)); });
    // Without caps the width grows by 100 / 30, so x = 20 comes from about source point 6, still
    // in the green corner. With caps of 10 points this place would be red.
    EXPECT_COLOR(plain->colorAt(20, 5), Color::green());
}

// A round badge whose caps meet in the middle, stretched wider: one pill, the pixels where the
// caps meet stretched between them, with no gap of the background.
TEST_F(GraphicsContextTest, CapsThatMeetStretchTheirSeamIntoOneShape) {
    ImagePtr dot = Image::draw({16, 16}, 2, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::red());
        g.fillEllipse(Rect(0, 0, 16, 16));
    });
    // 16 is the natural width, where nothing is stretched; the others leave 6, 12 and 44 points to
    // fill between two caps of 8.
    for (double width : {16.0, 22.0, 28.0, 60.0}) {
        SCOPED_TRACE(width);
        ImagePtr pill = dot->resizable({0, 8, 0, 8}, ui::ImageResizingMode::Stretch);
        ImagePtr painted = Image::draw({width, 16}, 2, [&](ui::GraphicsContext& g) { g.drawImage(*pill, Rect(0, 0, width, 16)); });
        // Row 16 runs through the middle of the 32 pixel rows, where the circle is widest. Two
        // pixels at each end are left out because the curved edge only partly covers them.
        for (int x = 2; x < int(width * 2) - 2; ++x) EXPECT_COLOR(painted->colorAt(x, 16), Color::red());
        EXPECT_LT(painted->colorAt(0, 0).a, 0.1);  // the ends stay round
        EXPECT_LT(painted->colorAt(int(width * 2) - 1, 0).a, 0.1);
    }
}

// A resizable image is one surface however its parts fall on the pixels: a scrolled bubble
// lies at half points, and the parts' seams must not show as lighter lines across it.
TEST_F(GraphicsContextTest, ResizableImagesShowNoSeamsAtFractionalPlaces) {
    // One flat colour, so a lighter pixel in the result can only come from the way the parts are
    // drawn.
    ImagePtr solid = Image::draw({30, 30}, 2, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::blue());
        g.fillRect(Rect(0, 0, 30, 30));
    });
    // At scale 2 these give edges inside pixels: 0.25 points is pixel 0.5 and 7.75 is pixel 15.5.
    const Rect places[] = {Rect(0.25, 0.25, 60, 41.3), Rect(3.5, 7.75, 47.25, 33.5), Rect(1.1, 2.6, 52.3, 44.9)};
    for (auto mode : {ui::ImageResizingMode::Stretch, ui::ImageResizingMode::Tile})
        for (const auto& place : places) {
            SCOPED_TRACE(::testing::Message() << "at " << place.x() << "," << place.y() << " tiled " << (mode == ui::ImageResizingMode::Tile));
            ImagePtr resizable = solid->resizable({10, 10, 10, 10}, mode);
            ImagePtr painted = Image::draw({60, 60}, 2, [&](ui::GraphicsContext& g) {
                g.setFillColor(Color::whiteColor());
                g.fillRect(Rect(0, 0, 60, 60));
                g.drawImage(*resizable, place);
            });
            // Every pixel wholly inside the destination is the image's own blue.
            int lighter = 0;
            // Rounding inwards skips edge pixels that are partly covered and rightly mix with the
            // white. For y = 0.25 and height 41.3 the edges are at pixels 0.5 and 83.1, so rows 1
            // to 82 are checked. Blue has no red in it, so red above 0.02 is the white ground
            // showing through.
            for (int y = int(std::ceil(place.y() * 2)); y < int(std::floor(place.maxY() * 2)); ++y)
                for (int x = int(std::ceil(place.x() * 2)); x < int(std::floor(place.maxX() * 2)); ++x)
                    if (painted->colorAt(x, y).r > 0.02) ++lighter;
            EXPECT_EQ(lighter, 0);
        }
}

TEST_F(GraphicsContextTest, BlendModesAlphaShadowsAndStateStack) {
    ImagePtr image = Image::draw({40, 40}, 1, [](ui::GraphicsContext& g) {
        g.setFillColor(Color::whiteColor());
        g.fillRect(Rect(0, 0, 40, 40));
        // Clear erases whatever the fill colour is, so the square ends with alpha 0 although white
        // is still set. The mode stays in force until changed, so it goes back to Normal before
        // the next fills.
        g.setBlendMode(ui::BlendMode::Clear);
        g.fillRect(Rect(0, 0, 10, 10));
        g.setBlendMode(ui::BlendMode::Normal);

        g.saveState();
        g.translate(20, 0);
        g.setAlpha(0.5);
        g.setFillColor(Color::black());
        g.fillRect(Rect(0, 0, 10, 10));  // at 20…30
        // Undoes the translation, the alpha and the black fill together; otherwise the shapes
        // below would land 20 points to the right at half strength.
        g.restoreState();

        // Set before the save, so the restore after the red square brings green back for the last
        // small square.
        g.setFillColor(Color::green());
        g.saveState();
        // With no blur the shadow is the square moved by 4 points: x 14 to 24 and y 24 to 34.
        // Point (22, 32) lies only in the shadow, while (12, 32) is left of it and stays white.
        g.setShadow({4, 4}, 0, Color::black());
        g.setFillColor(Color::red());
        g.fillRect(Rect(10, 20, 10, 10));
        g.restoreState();
        g.fillRect(Rect(30, 30, 2, 2));  // state restored: green, no shadow
    });
    EXPECT_EQ(image->colorAt(5, 5).a, 0);
    // Black at alpha 0.5 over white gives mid grey, found at x = 25 because the translation moved
    // the square from 0 to 20.
    EXPECT_COLOR(image->colorAt(25, 5), Color::white(0.5));
    EXPECT_COLOR(image->colorAt(15, 25), Color::red());
    EXPECT_COLOR(image->colorAt(22, 32), Color::black());  // shadow below and right
    EXPECT_COLOR(image->colorAt(12, 32), Color::whiteColor());
    EXPECT_COLOR(image->colorAt(31, 31), Color::green());
    EXPECT_COLOR(image->colorAt(33, 33), Color::whiteColor());
}

TEST_F(GraphicsContextTest, TextDrawsInFillAndStrokeModes) {
    // The fill colour is passed to drawText while the stroke colour and width come from the
    // context, so each colour in the result points to one of the two operations.
    auto draw = [](ui::TextDrawingMode mode) {
        return Image::draw({60, 30}, 2, [&](ui::GraphicsContext& g) {
            g.setTextDrawingMode(mode);
            g.setStrokeColor(Color::blue());
            g.setLineWidth(2);
            g.drawText("卡片", Rect(0, 0, 60, 30), ui::Font::boldSystemFont(20), Color::red(), ui::TextAlignment::Left,
                       ui::LineBreakMode::TruncateTail);
        });
    };
    auto count = [](const ImagePtr& img, auto pred) {
        int n = 0;
        for (int y = 0; y < img->pixelHeight(); ++y)
            for (int x = 0; x < img->pixelWidth(); ++x) n += pred(img->colorAt(x, y)) ? 1 : 0;
        return n;
    };
    // Both tests want nearly pure, opaque colour, so the blended pixels along glyph edges count
    // for neither.
    auto red = [](Color c) { return c.a > 0.9 && c.r > 0.9 && c.b < 0.1; };
    auto blue = [](Color c) { return c.a > 0.9 && c.b > 0.9 && c.r < 0.1; };
    ImagePtr fill = draw(ui::TextDrawingMode::Fill), stroke = draw(ui::TextDrawingMode::Stroke),
             both = draw(ui::TextDrawingMode::FillStroke);
    EXPECT_GT(count(fill, red), 100);
    EXPECT_EQ(count(fill, blue), 0);
    EXPECT_GT(count(stroke, blue), 100);
    EXPECT_EQ(count(stroke, red), 0);
    // The stroke straddles each outline and covers part of the fill, so fewer red pixels are asked
    // for here than for the plain fill.
    EXPECT_GT(count(both, red), 20);
    EXPECT_GT(count(both, blue), 100);
}

}  // namespace
