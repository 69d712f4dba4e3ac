/*
 * Paints the same rounded, clipping image view twice, once as a plain ui::ImageView and once as a
 * subclass of it, and requires the two bitmaps to match pixel for pixel. A CutCase supplies the
 * geometry, picture and render scale, and Scene turns it into a view tree that can be painted
 * repeatedly. The test compares two fresh scenes, then makes a series of property changes to both
 * and compares after each. The changes build on one another, so both scenes must get them in the
 * same order.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::ContentMode;
using ui::Image;
using ui::ImagePtr;
using ui::Rect;
using ui::Size;

// The hue is the one thing that differs between the two pictures a test makes, so swapping them
// changes the content but not its size.
ImagePtr picture(Size size, double scale, double hue) { return uitest::blockPicture(size, scale, hue, 3); }

// An image view the renderer draws as it drew every one before: clipped once through the
// rounded path, then drawn (only plain image views are drawn in pieces).
class ClippedByTheRenderer : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
};

struct CutCase {
    const char* name;
    Rect frame;
    // In points, and allowed to exceed half of the shorter side: one case uses 35 on a frame 40
    // high.
    double radius;
    ContentMode mode;
    Size picture;
    // Scale of the painted bitmap, not of the picture; the test makes its pictures at scale 2 even
    // when it paints at 3.
    double scale;
    bool background;
};

// A grey screen with the rounded image view on it, painted as a whole.
struct Scene {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::ImageView> view;

    // The view is moved into the member first, so the body has to use view; imageView is empty by
    // then.
    Scene(const CutCase& c, std::shared_ptr<ui::ImageView> imageView, ImagePtr image) : view(std::move(imageView)) {
        root = std::make_shared<ui::View>(Rect(0, 0, 340, 240));
        root->setBackgroundColor(Color::rgb(239, 239, 239));
        view->setFrame(c.frame);
        view->setContentMode(c.mode);
        view->layer().setCornerRadius(c.radius);
        // Clipping together with a corner radius is the combination under test, so both are set in
        // each case.
        view->setClipsToBounds(true);
        if (c.background) view->setBackgroundColor(Color::rgb(225, 225, 225));
        view->setImage(std::move(image));
        root->addSubview(view);
    }
    // Renders the tree anew on each call, so changes made to the view since the last call show in
    // the next bitmap.
    ImagePtr paint(double scale) { return ui::Renderer::render(*root, scale); }
};

class RoundedClipTest : public testenv::Test, public testing::WithParamInterface<CutCase> {};

TEST_P(RoundedClipTest, SamePixelsAsOneClip) {
    const CutCase& c = GetParam();
    auto image = picture(c.picture, 2, 0.1);
    Scene pieces(c, std::make_shared<ui::ImageView>(), image);
    // The subclass adds no behaviour, so the two scenes differ in the dynamic type of the view and
    // in nothing else.
    Scene clipped(c, std::make_shared<ClippedByTheRenderer>(), image);
    EXPECT_EQ(uitest::differingPixels(pieces.paint(c.scale), clipped.paint(c.scale)), 0);
    // Whatever changes what is drawn shows the same in both.
    auto other = picture(c.picture, 2, 0.6);
    struct Change {
        const char* name;
        std::function<void(ui::ImageView&)> apply;
    };
    // Applied in this order without a reset. For the Avatar case the width goes from 46 to 40, the
    // height from 46 to 50 and the radius from 23 to 12.5.
    const Change changes[] = {
        {"picture", [&](ui::ImageView& v) { v.setImage(other); }},
        {"width", [](ui::ImageView& v) { v.setFrame(Rect(v.frame().origin, Size{v.frame().width() - 6, v.frame().height()})); }},
        {"height", [](ui::ImageView& v) { v.setFrame(Rect(v.frame().origin, Size{v.frame().width(), v.frame().height() + 4})); }},
        {"radius", [](ui::ImageView& v) { v.layer().setCornerRadius(v.layer().cornerRadius() / 2 + 1); }},
        {"content mode", [](ui::ImageView& v) { v.setContentMode(ContentMode::ScaleToFill); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(*pieces.view);
        change.apply(*clipped.view);
        EXPECT_EQ(uitest::differingPixels(pieces.paint(c.scale), clipped.paint(c.scale)), 0);
    }
}

// Avatars and feed photos as the feed shows them, and the places where pieces would not fall
// on whole pixels (drawn through one clip as before).
const CutCase kCutCases[] = {
    {"Avatar", Rect(18, 14, 46, 46), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 2, false},
    {"FeedPhoto", Rect(16, 68, 288, 160), 4, ContentMode::ScaleAspectFill, Size{400, 300}, 2, true},
    {"TallPictureFilled", Rect(20, 20, 120, 60), 12, ContentMode::ScaleAspectFill, Size{60, 200}, 2, true},
    {"FitLeavesTransparentSides", Rect(20, 20, 120, 60), 10, ContentMode::ScaleAspectFit, Size{100, 100}, 2, true},
    {"CentredSmallPicture", Rect(10, 10, 100, 80), 30, ContentMode::Center, Size{40, 30}, 2, false},
    {"RadiusLargerThanHalf", Rect(10, 10, 60, 40), 35, ContentMode::ScaleToFill, Size{80, 80}, 2, false},
    {"ScaleThree", Rect(18, 14, 46, 46), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 3, false},
    {"HalfPointOriginAtScaleTwo", Rect(18.5, 14.5, 46, 46), 23, ContentMode::ScaleAspectFill, Size{90, 90}, 2, false},
    {"QuarterPointOrigin", Rect(18.25, 14, 46, 46), 9, ContentMode::ScaleAspectFill, Size{90, 90}, 2, true},
    {"FractionalSize", Rect(18, 14, 46.3, 45.7), 9, ContentMode::ScaleAspectFill, Size{90, 90}, 2, false},
};

// GoogleTest allows no spaces or punctuation in these suffixes and needs them unique, which is why
// the case names are single words.
std::string cutCaseName(const testing::TestParamInfo<CutCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Views, RoundedClipTest, testing::ValuesIn(kCutCases), cutCaseName);

}  // namespace
