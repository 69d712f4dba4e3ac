/*
 * Checks that a screen's background can be left out beneath opaque subviews without changing a
 * pixel. Each case builds a fresh screen, which is painted once by the renderer and once by hand
 * over its full background, and the two images must match exactly. The reported cover is compared
 * as well, since equal pixels alone would not show whether anything was left out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/BackgroundFill.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::Rect;
using ui::View;

std::shared_ptr<View> box(Rect frame, Color color, double radius = 0) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(color);
    v->layer().setCornerRadius(radius);
    return v;
}

struct CoverCase {
    const char* name;
    double radius;  // the screen's corners (it clips to them when rounded)
    std::function<void(View&)> build;
    std::vector<Rect> cover;  // what the screen's background leaves out
};

// A screen whose background may be left out beneath its subviews, painted by the renderer
// against the background filled whole with the same subviews painted over it.
class CoveredBackgroundTest : public testenv::Test, public testing::WithParamInterface<CoverCase> {};

TEST_P(CoveredBackgroundTest, OnlyCoverLeftOut) {
    const CoverCase& c = GetParam();
    const Rect frame(0, 0, 200, 160);
    auto screen = box(frame, Color::rgb(239, 200, 120), c.radius);
    screen->setClipsToBounds(c.radius > 0);
    c.build(*screen);
    auto shape = ui::BezierPath::roundedRect(frame, c.radius);
    std::vector<Rect> cover;
    auto painted = ui::Renderer::render(*screen, 2);
    auto whole = ui::Image::draw(frame.size, 2, [&](ui::GraphicsContext& g) {
        // The cover is worked out in a context of the same scale as the rendered image, since the
        // scale decides which edges fall on whole pixels: 10.25 points is pixel 20.5 at scale 2.
        cover = ui::coverInside(*screen, g, frame.size);
        g.setFillColor(screen->backgroundColor());
        g.fillPath(shape);
        // Set after the fill, the clip limits the subviews alone; set before the translation, it
        // stays in frame coordinates.
        if (screen->clipsToBounds()) g.clipToPath(shape);
        g.translate(-screen->bounds().x(), -screen->bounds().y());
        for (auto& sub : screen->subviews()) ui::Renderer::paint(*sub, g);
    });
    EXPECT_EQ(uitest::differingPixels(painted, whole), 0);
    ASSERT_EQ(cover.size(), c.cover.size());
    for (size_t i = 0; i < cover.size(); ++i) EXPECT_EQ(cover[i], c.cover[i]) << i;
}

// Rectangles are in the screen's points and are compared in order. A rounded box gives two that
// overlap, one short of the radius at left and right, the other at top and bottom.
const CoverCase kCoverCases[] = {
    {"OpaqueBarAndPanel", 0,
     [](View& s) {
         s.addSubview(box(Rect(0, 0, 200, 30), Color::whiteColor()));
         s.addSubview(box(Rect(0, 30, 200, 100), Color::rgb(200, 200, 200)));
     },
     {Rect(0, 0, 200, 30), Rect(0, 30, 200, 100)}},
    {"RoundedCardKeepsCorners", 0,
     [](View& s) { s.addSubview(box(Rect(8, 6, 184, 140), Color::whiteColor(), 4)); },
     {Rect(12, 6, 176, 140), Rect(8, 10, 184, 132)}},
    // A scrolled clear list of clear rows, each holding a card, as the feed lays them out.
    {"CardsInScrolledRows", 0,
     [](View& s) {
         auto list = std::make_shared<View>(Rect(0, 20, 200, 130));
         list->setClipsToBounds(true);
         // Scrolled by 13, the card of row i starts at 20 + 60i + 6 - 13 = 13 + 60i on the screen.
         // The first spans 13 to 67 and is cut at the list's top, 20, leaving 47; the third spans
         // 133 to 187 and is cut at 150, leaving 17.
         list->setBounds(Rect(0, 13, 200, 130));
         for (int i = 0; i < 3; ++i) {
             auto row = std::make_shared<View>(Rect(0, i * 60, 200, 60));
             row->addSubview(box(Rect(8, 6, 184, 54), Color::whiteColor(), 4));
             list->addSubview(row);
         }
         s.addSubview(list);
     },
     {Rect(12, 20, 176, 47), Rect(8, 20, 184, 43), Rect(12, 73, 176, 54), Rect(8, 77, 184, 46), Rect(12, 133, 176, 17),
      Rect(8, 137, 184, 13)}},
    {"TranslucentColour", 0, [](View& s) { s.addSubview(box(Rect(10, 10, 100, 80), Color(0.2, 0.4, 0.9, 0.5))); }, {}},
    {"FadedView", 0,
     [](View& s) {
         auto v = box(Rect(10, 10, 100, 80), Color::whiteColor());
         // The colour is opaque, but the view's alpha still lets the background through.
         v->setAlpha(0.6);
         s.addSubview(v);
     },
     {}},
    {"TurnedView", 0,
     [](View& s) {
         auto v = box(Rect(10, 10, 100, 80), Color::whiteColor());
         // Once turned, the box no longer fills an upright rectangle.
         v->setTransform(ui::AffineTransform::rotation(0.3));
         s.addSubview(v);
     },
     {}},
    {"HiddenView", 0,
     [](View& s) {
         auto v = box(Rect(10, 10, 100, 80), Color::whiteColor());
         // Nothing is painted here, so leaving out the background would make a hole.
         v->setHidden(true);
         s.addSubview(v);
     },
     {}},
    {"QuarterPointOrigin", 0, [](View& s) { s.addSubview(box(Rect(10.25, 10, 100, 80), Color::whiteColor())); }, {}},
    // The screen's rounded clip softens the edge of what lies in its corners.
    {"InsideRoundedClip", 20,
     [](View& s) { s.addSubview(box(Rect(0, 0, 120, 90), Color::whiteColor())); },
     {Rect(20, 0, 100, 90), Rect(0, 20, 120, 70)}},
};

std::string coverCaseName(const testing::TestParamInfo<CoverCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Views, CoveredBackgroundTest, testing::ValuesIn(kCoverCases), coverCaseName);

}  // namespace
