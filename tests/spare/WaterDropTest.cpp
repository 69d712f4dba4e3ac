/*
 * Checks a water-drop refresh control that is fed negative offsets while the user pulls. Up to a
 * pull of 70 each offset redraws the drop and its string; at 70 the control starts refreshing,
 * ignores further offsets and counts its own offset down in timed steps. When the countdown ends
 * it plays the sound, fires the event once and shows the spinner in place of the drop. Time moves
 * only through runFor, so the waits are chosen to fall just before or after a step.
 */
#include <gtest/gtest.h>

#include "app/spare/cover/XHSoundManager.h"
#include "app/spare/cover/XHWaterDropRefresh.h"
#include "platform/media/sounds/SystemSounds.h"
#include "tests/spare/SpareShots.h"

namespace {

using Op = ui::BezierPath::Op;

class WaterDropTest : public testenv::Test {
protected:
    // Asked for a width of 20, but the control sets its own size of 30 × 100 and keeps the origin.
    std::shared_ptr<XHWaterDropRefresh> drop = XHWaterDropRefresh::initWithFrame(ui::Rect(33, 150, 20, 100));
    int events = 0;
    void SetUp() override {
        drop->handleRefreshEvent = [this] { ++events; };
    }
    // Counts how often the refresh sound itself was played; each comparison adds 0 or 1, so other
    // sounds do not matter.
    size_t sounds() {
        size_t n = 0;
        for (uint32_t id : media::SystemSounds::played()) n += id == XHSoundManager::sharedInstance()->refreshSound();
        return n;
    }
};

// Expected geometry for one offset, in the control's own coordinates, where the resting ball has
// its top at 70 and its centre at (15, 75).
struct ShapeCase {
    std::string name;
    float offset;
    double top;          // the ball's top
    bool pointed;        // the underside runs to a point
    double tip;          // lowest point of the drop
    ui::Rect string;
    double scaleX;
};

class WaterDropShapeTest : public WaterDropTest, public ::testing::WithParamInterface<ShapeCase> {};

// A pulled shape has four elements: the arc over the ball, a curve down to the tip, one more
// element and the closing one. The end point of the first curve must be the tip. None of the cases
// reaches a pull of 70, so refreshing must stay off.
TEST_P(WaterDropShapeTest, PullDrawsTheDropAndTheString) {
    const auto c = GetParam();
    drop->setCurrentOffset(c.offset);
    const auto& path = drop->shapeLayer()->path();
    ui::Rect box = path.bounds();
    EXPECT_NEAR(box.minY(), c.top, 1e-4);
    EXPECT_NEAR(box.maxY(), c.tip, 1e-4);
    if (c.offset >= 0) {
        EXPECT_EQ(path.bounds(), ui::Rect(10, 70, 10, 10));  // the resting circle around (15, 75)
    } else {
        ASSERT_EQ(path.elements().size(), 4u);
        EXPECT_EQ(path.elements()[0].op, Op::Arc);
        EXPECT_FALSE(path.elements()[0].clockwise);  // over the top of the ball
        EXPECT_EQ(path.elements()[1].op, Op::Curve);
        EXPECT_NEAR(path.elements()[1].p[2].y, c.tip, 1e-4);
        // a pointed underside starts its first curve from the ball's side, a blunt one from the bottom
        EXPECT_EQ(std::abs(path.elements()[1].p[0].y - c.tip) < 1e-4, !c.pointed);
        EXPECT_EQ(path.elements()[3].op, Op::Close);
    }
    ui::Rect s = drop->lineLayer()->path().bounds();
    EXPECT_NEAR(s.x(), c.string.x(), 1e-4);
    EXPECT_NEAR(s.y(), c.string.y(), 1e-4);
    EXPECT_NEAR(s.width(), c.string.width(), 1e-4);
    EXPECT_NEAR(s.height(), c.string.height(), 1e-4);
    EXPECT_NEAR(drop->transform().a, c.scaleX, 1e-6);
    EXPECT_FALSE(drop->isRefreshing());
}

// For a pull p the top is 70 - p and the tip is top + 10 + 0.4p. The string starts at top + 10 +
// 0.2p, ends at 100, and is 1 + top/70 wide around x = 15; the scale is 0.8 + 0.2 × top/70. With p
// = 35 that gives top 35, tip 35 + 10 + 14 = 59, string from 52 to 100, width 1.5 and scale 0.9.
// Pulls of 9.9 and 10 bracket the change from blunt to pointed, and a positive offset counts as
// rest.
INSTANTIATE_TEST_SUITE_P(
    Pulls, WaterDropShapeTest,
    ::testing::Values(ShapeCase{"rest", 0, 70, false, 80, {14, 80, 2, 20}, 1.0},
                      ShapeCase{"pushed_up_is_rest", 25, 70, false, 80, {14, 80, 2, 20}, 1.0},
                      ShapeCase{"pull_5_blunt", -5, 65, false, 77, {15 - 1.9285714 / 2, 76, 1.9285714, 24}, 0.98571429},
                      ShapeCase{"pull_9_9_blunt", -9.9f, 60.1, false, 60.1 + 9.9 * 0.4 + 10,
                                {15 - (1 + 60.1 / 70) / 2, 60.1 + 1.98 + 10, 1 + 60.1 / 70, 9.9 - 1.98 + 20},
                                0.8 + 0.2 * 60.1 / 70},
                      ShapeCase{"pull_10_pointed", -10, 60, true, 74, {15 - (1 + 60.0 / 70) / 2, 72, 1 + 60.0 / 70, 28},
                                0.8 + 0.2 * 60 / 70},
                      ShapeCase{"pull_35", -35, 35, true, 59, {14.25, 52, 1.5, 48}, 0.9}),
    [](const auto& info) { return info.param.name; });

TEST_F(WaterDropTest, TheTriggerDistanceSnapsBackPlaysTheSoundAndSpins) {
    EXPECT_EQ(drop->frame(), ui::Rect(33, 150, 30, 100));  // it takes its own size
    drop->setCurrentOffset(-69.9f);
    EXPECT_FALSE(drop->isRefreshing());
    auto before = drop->shapeLayer()->path().bounds();

    drop->setCurrentOffset(-70);  // triggers without redrawing
    EXPECT_TRUE(drop->isRefreshing());
    EXPECT_TRUE(drop->isSnappingBack());
    // The offset is kept as a positive pull distance, so -70 is stored as 70 before the first step
    // takes off 8.75.
    EXPECT_FLOAT_EQ(drop->currentOffset(), 70 - 8.75f);  // the first step runs at once
    EXPECT_NEAR(drop->transform().a, 0.8 + 0.2 * 8.75 / 70, 1e-6);
    EXPECT_NE(drop->shapeLayer()->path().bounds(), before);  // ... and redraws at 61.25

    drop->setCurrentOffset(-20);  // the host's offsets are ignored now
    EXPECT_FLOAT_EQ(drop->currentOffset(), 61.25f);
    // Steps come every 0.02 s and the first runs at the trigger, so the 8th, which brings 70 down
    // to 0, falls at 0.14 s. The checks at 0.135 and 0.145 s lie on either side of it.
    runFor(0.135);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(sounds(), 0u);
    runFor(0.01);  // the 8th step, 0.14 s after the trigger
    EXPECT_EQ(events, 1);
    EXPECT_EQ(sounds(), 1u);
    EXPECT_FALSE(drop->isSnappingBack());
    EXPECT_TRUE(drop->isRefreshing());
    ASSERT_TRUE(drop->refreshView());
    EXPECT_EQ(drop->shapeLayer()->opacity(), 0);
    EXPECT_EQ(drop->refreshView()->center(), ui::Point(15, 75));
    EXPECT_TRUE(drop->refreshView()->layer().animationForKey("rotation"));
    // Two more seconds of spinning must not fire the event again; the control keeps refreshing
    // until it is stopped.
    runFor(2);
    EXPECT_EQ(events, 1);
}

// The countdown starts from the real pull, so a longer one takes longer: 22 steps from 200 leave
// 7.5, and the 23rd passes 0 at 22 × 0.02 = 0.44 s.
TEST_F(WaterDropTest, AFarPullCountsDownInStepsOf8point75) {
    drop->setCurrentOffset(-200);
    // Still the resting shape although one step has run, because nothing is drawn while the offset
    // is beyond the trigger distance.
    auto rest = drop->shapeLayer()->path().bounds();
    EXPECT_FLOAT_EQ(drop->currentOffset(), 191.25f);
    runFor(0.265);  // 14 steps: 77.5, still beyond the trigger distance
    EXPECT_FLOAT_EQ(drop->currentOffset(), 77.5f);
    EXPECT_EQ(drop->shapeLayer()->path().bounds(), rest);
    runFor(0.02);  // the 15th step redraws at 68.75
    EXPECT_FLOAT_EQ(drop->currentOffset(), 68.75f);
    EXPECT_NE(drop->shapeLayer()->path().bounds(), rest);
    runFor(0.14);  // 0.425 s
    EXPECT_EQ(events, 0);
    runFor(0.02);  // the 23rd step, 0.44 s after the trigger
    EXPECT_EQ(events, 1);
    EXPECT_EQ(sounds(), 1u);
}

TEST_F(WaterDropTest, StoppingFadesTheSpinnerOutAndTheDropIn) {
    drop->setCurrentOffset(-70);
    // Longer than the 0.14 s countdown, so the spinner exists and is turning when the stops come.
    runFor(0.5);
    ASSERT_TRUE(drop->isRefreshing());
    for (int i = 0; i < 3; ++i) drop->stopRefresh();  // each stop starts both fades again
    EXPECT_FALSE(drop->isRefreshing());
    // The spinner's opacity value is 0 as soon as stopRefresh returns, even though the fade has
    // yet to run.
    EXPECT_EQ(drop->refreshView()->layer().opacity(), 0);
    runFor(1);
    EXPECT_EQ(drop->shapeLayer()->opacity(), 1);
    EXPECT_EQ(drop->refreshView()->layer().opacity(), 0);
    EXPECT_FALSE(drop->refreshView()->layer().animationForKey("rotation"));
    drop->setCurrentOffset(-20);  // offsets draw again
    EXPECT_FLOAT_EQ(drop->currentOffset(), 20);

    // without a spinner image the spinner is empty and the rest works the same
    EXPECT_EQ(drop->refreshView()->frame().size, ui::Size(0, 0));
}

// Stopping clears the refreshing state but not the countdown. The two flags are separate: offsets
// are accepted again while the snap back goes on, and the sound and event still come once at its
// end, without turning refreshing back on.
TEST_F(WaterDropTest, StopDuringTheSnapBackLetsOffsetsThroughAndStillFires) {
    drop->setCurrentOffset(-70);
    drop->stopRefresh();
    EXPECT_FALSE(drop->isRefreshing());
    EXPECT_TRUE(drop->isSnappingBack());
    drop->setCurrentOffset(-30);  // reaches the drawing again
    EXPECT_FLOAT_EQ(drop->currentOffset(), 30);
    runFor(0.2);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(sounds(), 1u);
    EXPECT_FALSE(drop->isRefreshing());
}

TEST_F(WaterDropTest, PaintsTheDropAtRestPulledAndSpinning) {
    auto strip = std::make_shared<ui::View>(ui::Rect(0, 0, 160, 110));
    strip->setBackgroundColor(ui::Color::rgb(60, 70, 90));
    std::vector<std::shared_ptr<XHWaterDropRefresh>> drops;
    for (int i = 0; i < 4; ++i) {
        // Drops 30 wide are placed 38 apart, so the last one ends at 5 + 114 + 30 = 149, inside
        // the strip's 160.
        auto d = XHWaterDropRefresh::initWithFrame(ui::Rect(5 + i * 38, 5, 30, 100));
        // Set before any offset, so the image is there when the fourth drop makes its spinner.
        d->refreshCircleImage = ui::Image::named("circle");
        strip->addSubview(d);
        drops.push_back(d);
    }
    drops[1]->setCurrentOffset(-8);
    drops[2]->setCurrentOffset(-45);
    drops[3]->setCurrentOffset(-70);
    // Gives the fourth drop time to finish its countdown and show the spinner; the others stay at
    // rest, at a blunt pull of 8 and at a pointed pull of 45.
    runFor(0.3);
    spare_test::paint(*strip, env, "water-drop");
}

}  // namespace
