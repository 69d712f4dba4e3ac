/*
 * Derives one state from monitoring and nearness, and posts a notification when a setter flips it:
 * each setter reads the state first, writes its flags, then lets changed() compare.
 */
#include "platform/media/device/ProximitySensor.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Singletons.h"

namespace media {

std::shared_ptr<ProximitySensor> ProximitySensor::shared() { return fnd::Singletons::shared<ProximitySensor>(); }

void ProximitySensor::setAvailable(bool available) {
    bool before = proximityState();
    available_ = available;
    if (!available_) monitoring_ = false;
    changed(before);
}

void ProximitySensor::setMonitoringEnabled(bool enabled) {
    bool before = proximityState();
    monitoring_ = enabled && available_;
    changed(before);
}

void ProximitySensor::setNear(bool near) {
    bool before = proximityState();
    // Stored even while monitoring is off, so turning monitoring on later with the device already
    // near posts.
    near_ = near;
    changed(before);
}

void ProximitySensor::changed(bool before) {
    if (proximityState() == before) return;
    fnd::NotificationCenter::defaultCenter()->post(kProximityStateDidChangeNotification);
}

}  // namespace media
