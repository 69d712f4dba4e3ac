/*
 * Checks the map view's geometry, its animated region changes and its drawing. A region is set in
 * degrees, and the tests turn metres into degrees and points to predict where a coordinate lands
 * or which pixel has which colour. The view keeps two regions apart: the one asked for, and the
 * one displayed, which follows it over the clock when the change is animated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/media/location/CircularRegion.h"
#include "platform/media/map/MapView.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct Pin : media::Annotation {
    media::Coordinate at;
    std::string t, s;
    Pin(media::Coordinate c, std::string title, std::string subtitle) : at(c), t(std::move(title)), s(std::move(subtitle)) {}
    media::Coordinate coordinate() const override { return at; }
    std::string title() const override { return t; }
    std::string subtitle() const override { return s; }
};

// Notes one flag for each reported change, telling whether it was animated, so order and number
// can both be compared.
struct RegionLog : media::MapViewDelegate {
    std::vector<bool> changes;
    void regionDidChangeAnimated(media::MapView&, bool animated) override { changes.push_back(animated); }
};

class MapViewTest : public testenv::Test {
protected:
    std::shared_ptr<media::MapView> map = std::make_shared<media::MapView>(ui::Rect{0, 0, 320, 480});
    const media::Coordinate beijing{39.9087, 116.3975};
};

TEST_F(MapViewTest, ARegionByDistanceFitsTheViewWithoutDistortion) {
    auto region = media::coordinateRegionMakeWithDistance(beijing, 150, 150);
    // A degree of latitude is taken as 111320 m, so 150 m is about 0.00135 degrees. At this
    // latitude a degree of longitude is only about 0.77 as long, so the same 150 m needs more
    // degrees eastward.
    EXPECT_NEAR(region.span.latitudeDelta, 150 / 111320.0, 1e-9);
    EXPECT_GT(region.span.longitudeDelta, region.span.latitudeDelta) << "degrees of longitude are shorter here";
    map->setRegion(region, false);
    // The region reads back as asked, although the view is taller than wide: at 150 / 320 = 0.469
    // m per point, its 480 points cover about 225 m from top to bottom.
    EXPECT_EQ(map->region(), region);
    // 150 m across 320 points is the tighter side.
    EXPECT_NEAR(map->metresPerPoint(), 150.0 / 320, 1e-3);
    auto centre = map->convertCoordinate(beijing);
    EXPECT_NEAR(centre.x, 160, 1e-6);
    EXPECT_NEAR(centre.y, 240, 1e-6);
    // 75 m north is 160 points up; 75 m east is 160 points right.
    auto north = map->convertCoordinate({beijing.latitude + 75 / 111320.0, beijing.longitude});
    // y grows downward, so north of the centre is a smaller value: 240 - 160 = 80.
    EXPECT_NEAR(north.y, 80, 0.5);
    auto east = map->convertCoordinate(
        {beijing.latitude, beijing.longitude + 75 / media::metresPerDegreeLongitude(beijing.latitude)});
    EXPECT_NEAR(east.x, 320, 0.5);
}

TEST_F(MapViewTest, AnAnimatedRegionChangeMovesThereOverTheClock) {
    auto log = std::make_shared<RegionLog>();
    map->setDelegate(log);
    auto start = media::coordinateRegionMakeWithDistance(beijing, 5000, 5000);
    map->setRegion(start, false);
    auto target = media::coordinateRegionMakeWithDistance({beijing.latitude + 0.01, beijing.longitude}, 150, 150);
    map->setRegion(target, true);
    EXPECT_EQ(map->region(), target) << "the asked-for region at once";
    EXPECT_EQ(map->displayedRegion(), start) << "the map itself still where it was";
    runFor(media::MapView::kAnimationDuration / 2);
    auto halfway = map->displayedRegion();
    // Only "strictly between start and target" is checked, so the test holds for any easing curve
    // that moves steadily.
    EXPECT_GT(halfway.center.latitude, start.center.latitude);
    EXPECT_LT(halfway.center.latitude, target.center.latitude);
    // Together with the first half this makes one and a half durations, well past the end of the
    // animation.
    runFor(media::MapView::kAnimationDuration);
    EXPECT_EQ(map->displayedRegion(), target);
    // One report for each setRegion call, false for the immediate one and true for the animated
    // one.
    EXPECT_EQ(log->changes, (std::vector<bool>{false, true}));

    // A zero span and a centre that is not a number are each ignored, so the last good region
    // stays in place.
    auto invalid = target;
    invalid.span.latitudeDelta = 0;
    map->setRegion(invalid, true);
    invalid = target;
    invalid.center.latitude = NAN;
    map->setRegion(invalid, false);
    EXPECT_EQ(map->region(), target);
}

TEST_F(MapViewTest, DrawsGroundGridScaleAndAPinWithItsCallout) {
    // The radius is 10 m: a point 5 m north is inside, one 20 m north is outside.
    media::CircularRegion circle{beijing, 10, "39.908700, 116.397500"};
    EXPECT_TRUE(circle.containsCoordinate({beijing.latitude + 5 / 111320.0, beijing.longitude}));
    EXPECT_FALSE(circle.containsCoordinate({beijing.latitude + 20 / 111320.0, beijing.longitude}));
    map->addAnnotation(std::make_shared<Pin>(circle.center, "消息的位置", "北京市东城区"));
    // An equal pin at the same place is kept as a second annotation; they are not merged by
    // content.
    map->addAnnotation(std::make_shared<Pin>(circle.center, "消息的位置", "北京市东城区"));
    EXPECT_EQ(map->annotations().size(), 2u);
    map->setRegion(media::coordinateRegionMakeWithDistance(beijing, 150, 150), false);
    auto image = ui::Renderer::render(*map, 1);
    ASSERT_TRUE(image);
    // Saves the drawing for viewing when the variable names a folder; the checks do not depend on
    // it.
    if (const char* dir = std::getenv("MEDIA_SHOTS")) image->writePNG(std::string(dir) + "/map.png");
    // At scale 1 a pixel is a point. The pin's coordinate falls on the view's centre (160, 240),
    // and 27 points above that is inside its red part.
    auto pin = image->colorAt(160, 240 - 27);
    EXPECT_GT(pin.r, 0.7);
    EXPECT_LT(pin.g, 0.3);
    // The three channels add up to at most 3, so a sum above 2.5 means nearly white.
    auto callout = image->colorAt(160, 240 - 50);
    EXPECT_GT(callout.r + callout.g + callout.b, 2.5) << "white callout above the pin";
    // A spot near the top right corner, away from pin and callout, shows the plain ground.
    auto ground = image->colorAt(300, 20);
    EXPECT_NEAR(ground.r, 238 / 255.0, 0.05);
}

}  // namespace
