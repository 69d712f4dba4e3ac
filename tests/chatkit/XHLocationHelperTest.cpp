/*
 * Checks that XHLocationHelper turns one location fix into placemarks, then stops updating, and
 * that its block stays silent on failure, missing permission or early release. The tests steer the
 * shared LocationServices, start a request on a helper and let time run.
 */
#include <gtest/gtest.h>

#include "app/chatkit/XHLocationHelper.h"
#include "platform/media/location/LocationServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

class XHLocationHelperTest : public testenv::Test {
protected:
    void SetUp() override {
        services = media::LocationServices::shared();
        // The services object is shared, so coordinate and permission are set afresh before each
        // test's helper is made.
        services->setCurrentCoordinate({39.9042, 116.4074});
        services->setAuthorizationStatus(media::AuthorizationStatus::AuthorizedWhenInUse);
        helper = XHLocationHelper::init();
    }
    std::shared_ptr<media::LocationServices> services;
    XHLocationHelperPtr helper;
};

TEST_F(XHLocationHelperTest, OneFixBecomesPlaceDescriptionsAndUpdatesStop) {
    EXPECT_EQ(helper->locationManager()->desiredAccuracy(), media::kLocationAccuracyBest);
    EXPECT_EQ(helper->locationManager()->distanceFilter(), 5);
    int calls = 0;
    // Empty until the block runs, which tells no call apart from a call with an empty list.
    std::optional<std::vector<media::Placemark>> got;
    helper->getCurrentGeolocationsCompled([&](const auto& placemarks) {
        ++calls;
        got = placemarks;
    });
    ASSERT_TRUE(runUntil([&] { return calls > 0; }, 5));
    EXPECT_FALSE(helper->locationManager()->isUpdatingLocation());
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->empty());
    EXPECT_TRUE(got->front().name().has_value());
    // The move far exceeds the distance filter of 5, so a manager still updating would have cause
    // to report again.
    services->setCurrentCoordinate({31.2304, 121.4737});  // moving on brings nothing more
    runFor(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(XHLocationHelperTest, AFailureOrNoPermissionNeverCallsTheBlock) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    for (const auto& c : {Case{"fix fails", [&] { services->setFailure(fnd::Error(0, media::kLocationErrorDomain, "no fix")); }},
                          Case{"refused", [&] { services->setAuthorizationStatus(media::AuthorizationStatus::Denied); }},
                          Case{"never asked", [&] { services->setAuthorizationStatus(media::AuthorizationStatus::NotDetermined); }}}) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Made after arrange(), so the helper starts out under the case's conditions.
        auto fresh = XHLocationHelper::init();
        int calls = 0;
        fresh->getCurrentGeolocationsCompled([&](const auto&) { ++calls; });
        runFor(5);
        EXPECT_EQ(calls, 0);
        // With permission undetermined, the test makes no claim about whether updating goes on.
        if (std::string(c.name) != "never asked") {
            EXPECT_FALSE(fresh->locationManager()->isUpdatingLocation());
        }
        // Undone on the shared services, or the failure from the first case would carry into the
        // next ones.
        services->setFailure(std::nullopt);
        services->setAuthorizationStatus(media::AuthorizationStatus::AuthorizedWhenInUse);
    }
}

TEST_F(XHLocationHelperTest, AHelperDroppedBeforeTheAnswerCallsNothing) {
    int calls = 0;
    helper->getCurrentGeolocationsCompled([&](const auto&) { ++calls; });
    // No time runs between request and release, so the answer is still pending when the fixture
    // lets go of the helper.
    helper.reset();
    runFor(5);
    EXPECT_EQ(calls, 0);
}

}  // namespace
