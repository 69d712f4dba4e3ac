/*
 * Checks when the simulated proximity sensor changes state and posts about it. Two switches
 * matter, whether a sensor is available and whether monitoring is on, and the state reads near
 * only with both on. The fixture's observer records the state at each post, so the list seen gives
 * both the number and the order of changes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/device/ProximitySensor.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ProximitySensorTest : public testenv::Test {
protected:
    std::shared_ptr<media::ProximitySensor> sensor = media::ProximitySensor::shared();
    std::vector<bool> seen;
    void SetUp() override {
        fnd::NotificationCenter::defaultCenter()->addObserver(this, media::kProximityStateDidChangeNotification,
                                                             [this](const fnd::Notification&) {
                                                                 // Reads the sensor inside the handler, so the new
                                                                 // state has to be in place before the notification
                                                                 // is posted.
                                                                 seen.push_back(sensor->proximityState());
                                                             });
    }
    void TearDown() override { fnd::NotificationCenter::defaultCenter()->removeObserver(this); }
};

TEST_F(ProximitySensorTest, WithoutASensorMonitoringStaysOffAndNothingIsPosted) {
    sensor->setMonitoringEnabled(true);
    EXPECT_FALSE(sensor->isMonitoringEnabled());
    sensor->setNear(true);
    EXPECT_FALSE(sensor->proximityState());
    EXPECT_TRUE(seen.empty());
}

TEST_F(ProximitySensorTest, NearAndAwayArePostedOnlyWhileMonitoring) {
    sensor->setAvailable(true);
    sensor->setNear(true);
    EXPECT_TRUE(seen.empty()) << "not monitoring yet";
    sensor->setMonitoringEnabled(true);  // already at the ear: the state turns near
    EXPECT_TRUE(sensor->isMonitoringEnabled());
    sensor->setNear(true);               // no change, no post
    sensor->setNear(false);
    sensor->setNear(true);
    sensor->setMonitoringEnabled(false);  // the state reads away once monitoring stops
    sensor->setNear(false);
    // Turning monitoring on gives true, moving away false, coming back true, and turning
    // monitoring off false. The repeated near and the final away change nothing and add no entry.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
