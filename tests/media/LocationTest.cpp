/*
 * Checks reverse geocoding and location updates against simulated location services. Results
 * arrive through the main queue and not inside the call that asks for them, so tests start a
 * request, then run the queue with runUntil or runFor before reading the outcome. The simulated
 * position and permission live in the shared LocationServices object, while a recording delegate
 * keeps what a manager reports.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/media/location/Geocoder.h"
#include "platform/media/location/LocationManager.h"
#include "platform/media/location/LocationServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Sets the coordinate alone; the other fields of the location keep their defaults.
media::Location at(double lat, double lon) {
    media::Location l;
    l.coordinate = {lat, lon};
    return l;
}

// One position and the answer expected for it. An empty locality means no listed city is near
// enough, and an empty country means the place belongs to none.
struct GeocodeCase {
    const char* what;
    double lat, lon;
    std::optional<std::string> locality;
    std::optional<std::string> country;
};

// What the test list shows of a case.
void PrintTo(const GeocodeCase& c, std::ostream* os) { *os << c.what; }

// Joins the test environment's fixture with the parameter interface, so each case runs as a test
// of its own with its own fixture object.
class GeocoderTest : public testenv::Test, public ::testing::WithParamInterface<GeocodeCase> {};

TEST_P(GeocoderTest, GivesTheNearestCity) {
    const auto& c = GetParam();
    auto geocoder = std::make_shared<media::Geocoder>();
    bool answered = false;
    std::vector<media::Placemark> placemarks;
    fnd::MaybeError error;
    // The block writes to locals by reference, so the test has to wait for the answer before it
    // leaves this scope.
    geocoder->reverseGeocodeLocation(at(c.lat, c.lon), [&](std::vector<media::Placemark> p, fnd::MaybeError e) {
        answered = true;
        placemarks = std::move(p);
        error = std::move(e);
    });
    EXPECT_FALSE(answered) << "the answer comes later, on the main queue";
    geocoder.reset();  // callers often drop the geocoder at once
    ASSERT_TRUE(runUntil([&] { return answered; }));
    // The message is evaluated only when the assertion fails, that is when error holds a value, so
    // reading through it here is sound.
    ASSERT_FALSE(error) << error->description;
    // A place without a city still gives one placemark, with its fields empty; even the Pacific
    // case expects this and not an error.
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks[0].locality(), c.locality);
    EXPECT_EQ(placemarks[0].ISOcountryCode(), c.country);
}

// The airport case checks that a city reaches beyond its centre, the countryside case that a
// country can be known without a city. The index passed to caseName goes into the name along with
// the text.
INSTANTIATE_TEST_SUITE_P(
    Places, GeocoderTest,
    ::testing::Values(GeocodeCase{"Beijing, Tiananmen", 39.9087, 116.3975, "北京市", "CN"},
                      GeocodeCase{"Beijing, airport 25 km out", 40.0799, 116.6031, "北京市", "CN"},
                      GeocodeCase{"Tokyo, Shinjuku", 35.6938, 139.7034, "东京", "JP"},
                      GeocodeCase{"Shanghai", 31.2397, 121.4998, "上海市", "CN"},
                      GeocodeCase{"countryside far from any listed city", 35.2, 111.0, std::nullopt, "CN"},
                      GeocodeCase{"middle of the Pacific", 0.0, -160.0, std::nullopt, std::nullopt}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.what); });

class LocationTest : public testenv::Test {};

TEST_F(LocationTest, GeocodingAnInvalidPositionFailsWithoutPlacemarks) {
    auto geocoder = std::make_shared<media::Geocoder>();
    bool answered = false;
    // Latitude 123 lies outside -90 to 90 and longitude 500 outside -180 to 180. The checks sit
    // inside the block, so the wait on answered below is what proves they ran.
    geocoder->reverseGeocodeLocation(at(123, 500), [&](std::vector<media::Placemark> p, fnd::MaybeError e) {
        answered = true;
        EXPECT_TRUE(p.empty());
        EXPECT_TRUE(e.has_value());
    });
    ASSERT_TRUE(runUntil([&] { return answered; }));
}

// Keeps each kind of report in its own list. An entry in updates is the new location first and the
// previous one second.
struct RecordingDelegate : media::LocationManagerDelegate {
    std::vector<std::pair<media::Location, media::Location>> updates;
    std::vector<fnd::Error> failures;
    std::vector<media::AuthorizationStatus> statuses;
    bool stopOnFirst = false;
    void didUpdateToLocation(media::LocationManager& m, const media::Location& n, const media::Location& o) override {
        updates.emplace_back(n, o);
        if (stopOnFirst) m.stopUpdatingLocation();
    }
    void didFailWithError(media::LocationManager&, const fnd::Error& e) override { failures.push_back(e); }
    void didChangeAuthorizationStatus(media::LocationManager&, media::AuthorizationStatus s) override {
        statuses.push_back(s);
    }
};

TEST_F(LocationTest, AFixArrivesFromTheSettingsOnceAllowedNeverInsideTheCall) {
    auto manager = std::make_shared<media::LocationManager>();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->setDesiredAccuracy(media::kLocationAccuracyBest);
    manager->startUpdatingLocation();
    runFor(1);
    EXPECT_TRUE(delegate->updates.empty()) << "no fix before the person answered";

    manager->requestWhenInUseAuthorization();
    // The request has returned but no status has been reported yet: the answer is delivered later,
    // like the fix.
    EXPECT_TRUE(delegate->statuses.empty());
    ASSERT_TRUE(runUntil([&] { return !delegate->updates.empty(); }));
    // Exactly one status change is expected. Updating was started before permission was given, and
    // the fix arrives without a second start.
    EXPECT_EQ(delegate->statuses, std::vector{media::AuthorizationStatus::AuthorizedWhenInUse});
    // This test sets no coordinate, so these numbers are the position the services start with.
    EXPECT_DOUBLE_EQ(delegate->updates[0].first.coordinate.latitude, 39.9042);
    EXPECT_DOUBLE_EQ(delegate->updates[0].first.coordinate.longitude, 116.4074);
    EXPECT_EQ(manager->location(), delegate->updates[0].first);
}

TEST_F(LocationTest, EveryMoveWhileUpdatingIsReportedWithThePreviousFix) {
    // Permission is put in place beforehand, so updates can flow without a request.
    media::LocationServices::shared()->setAuthorizationStatus(media::AuthorizationStatus::AuthorizedWhenInUse);
    media::LocationServices::shared()->setCurrentCoordinate({35.6762, 139.6503});
    auto manager = std::make_shared<media::LocationManager>();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    ASSERT_TRUE(runUntil([&] { return delegate->updates.size() == 1; }));
    media::LocationServices::shared()->setCurrentCoordinate({31.2304, 121.4737});
    ASSERT_TRUE(runUntil([&] { return delegate->updates.size() == 2; }));
    // The second report pairs the move with the fix before it: from 35.6762 to 31.2304.
    EXPECT_DOUBLE_EQ(delegate->updates[1].second.coordinate.latitude, 35.6762);
    EXPECT_DOUBLE_EQ(delegate->updates[1].first.coordinate.latitude, 31.2304);

    manager->stopUpdatingLocation();
    media::LocationServices::shared()->setCurrentCoordinate({39.9, 116.4});
    // A second of running gives a late report time to show up, so the count staying at 2 means
    // something.
    runFor(1);
    EXPECT_EQ(delegate->updates.size(), 2u);
}

TEST_F(LocationTest, ARefusalIsAFailureAndNoFix) {
    // Chooses the answer the coming request will get; the status itself is not changed here, so it
    // has to be set before the request.
    media::LocationServices::shared()->setAuthorizationAnswer(media::AuthorizationStatus::Denied);
    auto manager = std::make_shared<media::LocationManager>();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);
    manager->requestWhenInUseAuthorization();
    manager->startUpdatingLocation();
    ASSERT_TRUE(runUntil([&] { return !delegate->failures.empty(); }));
    EXPECT_EQ(delegate->failures[0].code, media::location_error::kDenied);
    EXPECT_TRUE(delegate->updates.empty());
}

TEST_F(LocationTest, TheDelegateIsHeldWeakly) {
    media::LocationServices::shared()->setAuthorizationStatus(media::AuthorizationStatus::AuthorizedWhenInUse);
    auto manager = std::make_shared<media::LocationManager>();
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> weak = delegate;
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    delegate.reset();
    // The test held the one strong reference, so expiry right after the reset shows that neither
    // the manager nor the services keep the delegate alive.
    EXPECT_TRUE(weak.expired());
    runFor(1);  // a fix with nobody to tell is dropped quietly
    EXPECT_TRUE(manager->location().has_value());
}

}  // namespace
