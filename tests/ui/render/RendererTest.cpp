/*
 * Paints small trees of views and layers and compares single pixels with the colours expected
 * there. Positions are given in points and doubled to find the pixel, so the checks rely on the
 * renderer's default scale being 2. In the animation tests runFor moves the time on and the next
 * render shows the state at that moment, so the steps build on each other and their order matters.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/ui/layer/BasicAnimation.h"
#include "platform/ui/layer/ShapeLayer.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/View.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::Rect;

// Colour at a point (in points) of an image painted at scale 2.
Color at(const ui::ImagePtr& image, double x, double y) { return image->colorAt(int(x * 2), int(y * 2)); }

std::shared_ptr<ui::View> coloured(Rect frame, Color c) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(c);
    return v;
}

class RendererTest : public testenv::Test {};

TEST_F(RendererTest, PaintsBackgroundsAlphaClippingScrollOffsetBordersAndText) {
    auto root = coloured(Rect(0, 0, 100, 120), Color::whiteColor());
    root->addSubview(coloured(Rect(10, 10, 30, 30), Color::red().withAlpha(1)));
    root->subviews().back()->setAlpha(0.5);

    auto box = coloured(Rect(50, 10, 40, 40), Color::blue());
    box->setClipsToBounds(true);
    box->layer().setCornerRadius(8);
    box->layer().setBorderWidth(2);
    box->layer().setBorderColor(Color::black());
    // Placed in the box's scrolled coordinates: x 20 less the bounds origin 10 plus the box's 50
    // gives 60 on the screen, and y is 10 + 20 = 30. The child would reach (100, 70), but the box
    // clips it at (90, 50).
    box->addSubview(coloured(Rect(20, 20, 40, 40), Color::green()));
    box->setBounds(Rect(10, 0, 40, 40));  // scrolled 10 points right
    root->addSubview(box);

    auto label = std::make_shared<ui::Label>(Rect(10, 60, 80, 30));
    label->setText("卡片 card");
    label->setFont(ui::Font::boldSystemFont(20));
    root->addSubview(label);

    auto hidden = coloured(Rect(0, 100, 100, 20), Color::red());
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto turned = coloured(Rect(0, 0, 10, 10), Color::green());
    turned->setTransform(ui::AffineTransform::rotation(M_PI / 4));  // a diamond around (5, 105)
    // The diamond now lies around (20, 105) and reaches about 7.07 points from there along each
    // axis. The point (16, 101) is 4 + 4 = 8 away by that measure, so it is outside the diamond
    // though inside the unturned square.
    turned->setCenter({20, 105});
    root->addSubview(turned);

    ui::ImagePtr image = ui::Renderer::render(*root);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 200);  // the screen's scale

    EXPECT_COLOR(at(image, 5, 5), Color::whiteColor());
    EXPECT_COLOR(at(image, 25, 25), Color{1, 0.5, 0.5, 1});        // half red over white
    EXPECT_COLOR(at(image, 55, 30), Color::blue());
    EXPECT_COLOR(at(image, 62, 40), Color::green());                 // child moved by the scroll offset
    EXPECT_COLOR(at(image, 95, 55), Color::whiteColor());            // child clipped by the box
    EXPECT_COLOR(at(image, 50.5, 10.5), Color::whiteColor());        // rounded corner
    EXPECT_COLOR(at(image, 70, 11), Color::black());                 // border on top of the content
    EXPECT_COLOR(at(image, 50, 105), Color::whiteColor());           // hidden view
    EXPECT_COLOR(at(image, 20, 105), Color::green());                // rotated view: centre
    EXPECT_COLOR(at(image, 16, 101), Color::whiteColor());           // ... its unrotated corner is empty

    // The glyph shapes depend on the font, so the label is checked only by counting dark samples,
    // one for each pixel of its 80 by 30 points.
    int inked = 0;
    for (double y = 60; y < 90; y += 0.5)
        for (double x = 10; x < 90; x += 0.5) inked += at(image, x, y).r < 0.5 ? 1 : 0;
    EXPECT_GT(inked, 50);

    std::string path = fnd::paths::join(env.root(), "tree.png");
    ASSERT_TRUE(ui::Renderer::writePNG(*root, path));
    auto back = ui::Image::fromFile(path);
    ASSERT_TRUE(back);
    // Read in pixels, not points: (110, 60) is the point (55, 30) found blue above.
    EXPECT_COLOR(back->colorAt(110, 60), Color::blue());
}

TEST_F(RendererTest, FrameAnimationShowsTheFrameOfTheClockThenTheStillImage) {
    auto frame = [](Color c) { return ui::Image::filled({4, 4}, 1, c); };
    auto view = std::make_shared<ui::ImageView>(Rect(0, 0, 4, 4));
    view->setImage(frame(Color::black()));
    view->setAnimationImages({frame(Color::red()), frame(Color::green()), frame(Color::blue())});
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), Color::black());

    view->startAnimating();
    // Each advance adds to the ones before. Three frames in 0.3 seconds last 0.1 each, and two
    // rounds end at 0.6. The times reached are 0, 0.15, 0.25, 0.35, 0.59 and 0.69: 0.35 is 0.05
    // into the second round, so frame 0 again, and 0.69 is past the end, where the index is -1 and
    // the still image returns.
    struct Step {
        double advance;
        int frame;
        Color color;
    } steps[] = {
        {0, 0, Color::red()},  {0.15, 1, Color::green()}, {0.1, 2, Color::blue()},
        {0.1, 0, Color::red()}, {0.24, 2, Color::blue()}, {0.1, -1, Color::black()},
    };
    for (const auto& s : steps) {
        runFor(s.advance);
        EXPECT_EQ(view->currentFrameIndex(), s.frame);
        EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), s.color);
    }
    EXPECT_FALSE(view->isAnimating());

    // A repeat count of 0 plays without end. After 10.05 seconds, 33 rounds have taken 9.9, and
    // the remaining 0.15 falls in frame 1.
    view->setAnimationRepeatCount(0);
    view->startAnimating();
    runFor(10.05);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->currentFrameIndex(), 1);
    view->stopAnimating();
    EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), Color::black());

    // Highlighted image and the image observation.
    view->setHighlightedImage(frame(Color::green()));
    view->setHighlighted(true);
    EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), Color::green());
    // Declared before the token, the counter outlives the observer that refers to it.
    int heard = 0;
    auto token = view->imageProperty().observe([&](const ui::ImagePtr& now, const ui::ImagePtr&) { heard += now ? 1 : 0; });
    view->setImage(frame(Color::red()));
    EXPECT_EQ(heard, 1);

    // An animated image plays by itself, one frame after the other by their durations.
    view->setHighlighted(false);
    // The two frames share a round of 1 second: 0.6 falls in the second frame, and 1.1 is 0.1 into
    // the next round, back at the first.
    view->setImage(ui::Image::animated({frame(Color::red()), frame(Color::green())}, 1));
    EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), Color::red());
    runFor(0.6);
    EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), Color::green());
    runFor(0.5);
    EXPECT_COLOR(at(ui::Renderer::render(*view), 2, 2), Color::red());
}

TEST_F(RendererTest, ContentModesPlaceTheImage) {
    auto image = ui::Image::filled({10, 10}, 1, Color::red());
    // One point the image must cover and one it must leave empty, in a 40 by 20 view. Fitting
    // doubles the 10 by 10 image to 20 by 20, at x 10 to 30; centred it keeps its size, at x 15 to
    // 25; placed right it covers x 30 to 40. A filled view has no empty point, which the negative
    // x marks.
    struct Case {
        ui::ContentMode mode;
        ui::Point red, empty;
    } cases[] = {
        {ui::ContentMode::ScaleToFill, {2, 2}, {-1, -1}},
        {ui::ContentMode::ScaleAspectFit, {20, 10}, {2, 10}},
        {ui::ContentMode::Center, {20, 10}, {12, 10}},
        {ui::ContentMode::TopLeft, {2, 2}, {20, 10}},
        {ui::ContentMode::Right, {38, 10}, {20, 10}},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<ui::ImageView>(Rect(0, 0, 40, 20));
        view->setImage(image);
        view->setContentMode(c.mode);
        auto painted = ui::Renderer::render(*view);
        EXPECT_COLOR(at(painted, c.red.x, c.red.y), Color::red());
        if (c.empty.x >= 0) {
            // The view has no background, so pixels beside the image stay fully transparent.
            EXPECT_EQ(at(painted, c.empty.x, c.empty.y).a, 0);
        }
    }
}

TEST_F(RendererTest, LayerAnimationsRotateFadeAndReportTheirEnd) {
    auto root = coloured(Rect(0, 0, 40, 40), Color::whiteColor());
    auto bar = coloured(Rect(0, 15, 40, 10), Color::black());
    root->addSubview(bar);

    auto spin = ui::BasicAnimation::withKeyPath("transform.rotation.z");
    spin->setToValue(M_PI);
    spin->setDuration(1);
    spin->setRepeatCount(ui::BasicAnimation::kRepeatForever);
    // Each round goes on from the angle where the last one ended. After 10.5 rounds of half a turn
    // the bar is a quarter turn from a whole number of half turns, so upright.
    spin->setCumulative(true);
    bar->layer().addAnimation(spin, "spin");
    runFor(0.5);  // half of a half turn: the bar stands upright
    auto upright = ui::Renderer::render(*root);
    EXPECT_COLOR(at(upright, 20, 5), Color::black());
    EXPECT_COLOR(at(upright, 5, 20), Color::whiteColor());
    runFor(10);  // still running, cumulative: upright again
    EXPECT_COLOR(at(ui::Renderer::render(*root), 20, 5), Color::black());

    std::vector<bool> stops;
    auto fade = ui::BasicAnimation::withKeyPath("opacity");
    fade->setFromValue(1);
    fade->setToValue(0);
    fade->setDuration(1);
    fade->setFillMode(ui::FillMode::Forwards);
    // Together with the forwards fill, this holds the final opacity of 0 after the end; the model
    // opacity is still 1, and the bar would otherwise turn black again.
    fade->setRemovedOnCompletion(false);
    // Begins at 0.5 and ends at 1.5 seconds from now, so the paints below, at 0.25, 1 and 2
    // seconds, fall before, half way through and after the fade.
    fade->setBeginTime(ui::mediaTime() + 0.5);
    fade->setStopCallback([&](bool finished) { stops.push_back(finished); });
    // Without the spin the bar lies flat again, over y 15 to 25, which leaves (20, 13) free for
    // the shape checked at the end.
    bar->layer().removeAnimation("spin");
    bar->layer().addAnimation(fade, "fade");
    runFor(0.25);  // not begun yet: the model opacity
    EXPECT_COLOR(at(ui::Renderer::render(*root), 20, 20), Color::black());
    runFor(0.75);  // half way
    EXPECT_COLOR(at(ui::Renderer::render(*root), 20, 20), Color::white(0.5), 0.03);
    runFor(1);
    EXPECT_EQ(stops, std::vector<bool>{true});
    EXPECT_TRUE(bar->layer().animationForKey("fade"));  // kept, filled forwards
    EXPECT_COLOR(at(ui::Renderer::render(*root), 20, 20), Color::whiteColor());

    auto again = ui::BasicAnimation::withKeyPath("opacity");
    again->setToValue(0.5);
    again->setDuration(2);
    again->setStopCallback([&](bool finished) { stops.push_back(finished); });
    bar->layer().addAnimation(again, "fade");
    auto replacement = ui::BasicAnimation::withKeyPath("opacity");
    replacement->setDuration(1);
    replacement->setStopCallback([&](bool finished) { stops.push_back(finished); });
    // Taking over the key stops the animation before it, which reports false. The first fade had
    // already reported its end and adds nothing, so the list becomes true, false, true.
    bar->layer().addAnimation(replacement, "fade");
    runFor(1.5);
    EXPECT_EQ(stops, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(bar->layer().animationForKey("fade"));  // removed on completion

    auto shape = ui::ShapeLayer::make();
    shape->setFrame(Rect(0, 0, 40, 40));
    shape->setPath(ui::BezierPath::ovalInRect(Rect(10, 10, 20, 20)));
    shape->setFillColor(Color::red());
    shape->setStrokeColor(Color::blue());
    shape->setLineWidth(2);
    // Added after the bar, yet painted beneath it. The oval spans 10 to 30 both ways, and its
    // line, 2 wide and centred on the edge, covers y 9 to 11 at the top.
    root->layer().addSublayer(shape);
    auto painted = ui::Renderer::render(*root);
    EXPECT_COLOR(at(painted, 20, 13), Color::red());
    EXPECT_COLOR(at(painted, 20, 20), Color::black());  // subviews above the layers
    EXPECT_COLOR(at(painted, 20, 10), Color::blue(), 0.1);
    EXPECT_COLOR(at(painted, 5, 5), Color::whiteColor());
}

}  // namespace
