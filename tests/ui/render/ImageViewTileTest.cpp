#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/DerivedImageCache.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::ContentMode;
using ui::DerivedImageCache;
using ui::Image;
using ui::ImagePtr;
using ui::Rect;
using ui::Size;

ImagePtr picture(Size size, double scale, double hue) { return uitest::blockPicture(size, scale, hue, 2); }

// An image view the renderer draws straight onto the screen, as it drew every one before
// (only plain image views are painted from tiles).
class DrawnStraight : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
};

struct TileCase {
    const char* name;
    Rect frame;
    double radius;
    ContentMode mode;
    Size picture;  // points at scale 2
    double scale;
    bool tiled;  // whether the view is painted from a tile at all
    // The largest difference of a byte from the straight drawing: none where the picture lands
    // pixel for pixel. A picture resampled between pixels comes out up to two levels apart
    // wherever it is drawn from a bitmap at another place on the pixel grid: the drawing
    // library works out where each pixel samples the picture in fixed point from the absolute
    // place. Drawn straight, the same view moved by whole pixels differs from itself as much.
    int tolerance;
};

// A grey screen with a card and the clipped image view on it, painted as a whole.
struct Scene {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::ImageView> view;

    Scene(const TileCase& c, std::shared_ptr<ui::ImageView> imageView, ImagePtr image) : view(std::move(imageView)) {
        root = std::make_shared<ui::View>(Rect(0, 0, 340, 300));
        root->setBackgroundColor(Color::rgb(239, 239, 239));
        auto card = std::make_shared<ui::View>(Rect(6, 4, 330, 290));
        card->setBackgroundColor(Color::whiteColor());
        card->layer().setCornerRadius(4);
        root->addSubview(card);
        view->setFrame(c.frame);
        view->setContentMode(c.mode);
        view->layer().setCornerRadius(c.radius);
        view->setClipsToBounds(true);
        view->setBackgroundColor(Color::rgb(225, 225, 225));
        view->setImage(std::move(image));
        card->addSubview(view);
    }
    ImagePtr paint(double scale) { return ui::Renderer::render(*root, scale); }
};

class ImageViewTileTest : public testenv::Test, public testing::WithParamInterface<TileCase> {};

TEST_P(ImageViewTileTest, AsDrawnStraight) {
    const TileCase& c = GetParam();
    auto cache = DerivedImageCache::shared();
    auto image = picture(c.picture, 2, 0.1);
    Scene tiled(c, std::make_shared<ui::ImageView>(), image);
    Scene straight(c, std::make_shared<DrawnStraight>(), image);
    auto reference = straight.paint(c.scale);
    cache->removeAll();
    auto first = tiled.paint(c.scale);
    size_t kept = cache->count();
    EXPECT_LE(uitest::largestByteDifference(first, reference), c.tolerance);
    // Painted again from the kept tile: the very same pixels, nothing new made.
    EXPECT_EQ(uitest::differingPixels(tiled.paint(c.scale), first), 0);
    EXPECT_EQ(cache->count(), kept);
    // Whether a tile was made at all (a copy of a shrunk picture may be kept besides).
    cache->removeAll();
    straight.paint(c.scale);
    EXPECT_EQ(kept > cache->count(), c.tiled);

    // Whatever changes what is drawn shows at once, never a tile kept for the view before.
    auto other = picture(c.picture, 2, 0.6);
    struct Change {
        const char* name;
        std::function<void(ui::ImageView&)> apply;
    };
    const Change changes[] = {
        {"picture", [&](ui::ImageView& v) { v.setImage(other); }},
        {"width", [](ui::ImageView& v) { v.setFrame(Rect(v.frame().origin, Size{v.frame().width() - 6, v.frame().height()})); }},
        {"height", [](ui::ImageView& v) { v.setFrame(Rect(v.frame().origin, Size{v.frame().width(), v.frame().height() + 4})); }},
        {"radius", [](ui::ImageView& v) { v.layer().setCornerRadius(v.layer().cornerRadius() / 2 + 1); }},
        // The picture moves in the view, its size and corners kept.
        {"filled or fitted", [](ui::ImageView& v) {
             bool fit = v.contentMode() == ContentMode::ScaleAspectFit;
             v.setContentMode(fit ? ContentMode::ScaleAspectFill : ContentMode::ScaleAspectFit);
         }},
        {"stretched", [](ui::ImageView& v) { v.setContentMode(ContentMode::ScaleToFill); }},
        {"bounds origin", [](ui::ImageView& v) { v.setBounds(Rect(ui::Point{3, -2}, v.bounds().size)); }},
        {"moved by a pixel", [](ui::ImageView& v) { v.setFrame(Rect(v.frame().x() + 0.5, v.frame().y(), v.frame().width(), v.frame().height())); }},
        {"highlighted", [&](ui::ImageView& v) {
             v.setHighlightedImage(picture(Size{c.picture.width / 2, c.picture.height}, 2, 0.3));
             v.setHighlighted(true);
         }},
        {"picture back", [&](ui::ImageView& v) {
             v.setHighlighted(false);
             v.setImage(image);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(*tiled.view);
        change.apply(*straight.view);
        EXPECT_LE(uitest::largestByteDifference(tiled.paint(c.scale), straight.paint(c.scale)), c.tolerance);
    }
}

// Avatars and feed photos as the feed shows them, pictures that land between pixels, and
// places where a tile does not apply (drawn straight as before).
const TileCase kTileCases[] = {
    {"Avatar", Rect(10, 8, 46, 46), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 2, true, 0},
    {"AvatarAtScaleThree", Rect(10, 8, 46, 46), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 3, true, 0},
    {"LargeRadiusOnPixels", Rect(20, 20, 120, 60), 30, ContentMode::ScaleToFill, Size{240, 120}, 2, true, 0},
    {"ThemeFilledBetweenPixels", Rect(8, 62, 288, 196), 4, ContentMode::ScaleAspectFill, Size{375, 667}, 2, true, 2},
    {"FitBetweenPixels", Rect(20, 20, 120, 60), 10, ContentMode::ScaleAspectFit, Size{100, 70}, 2, true, 2},
    {"SquareCornersBetweenPixels", Rect(20, 20, 120, 60), 0, ContentMode::ScaleAspectFill, Size{100, 71}, 2, true, 2},
    {"GrownPicture", Rect(20, 20, 150, 110), 8, ContentMode::ScaleToFill, Size{40, 33}, 2, true, 2},
    {"PhotoOnPixelsDrawnInPieces", Rect(8, 62, 288, 196), 4, ContentMode::ScaleAspectFill, Size{288, 384}, 2, false, 0},
    {"QuarterPointOrigin", Rect(10.25, 8, 46, 46), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 2, false, 0},
    {"FractionalSize", Rect(10, 8, 46.3, 45.7), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 2, false, 0},
};

std::string tileCaseName(const testing::TestParamInfo<TileCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Views, ImageViewTileTest, testing::ValuesIn(kTileCases), tileCaseName);

}  // namespace
