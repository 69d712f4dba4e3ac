#pragma once

#include <memory>

namespace media {

// Posted on the main thread when the proximity state changes while monitoring is on.
inline constexpr const char* kProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

// The device's proximity sensor (near the ear or away). A device without the sensor keeps
// monitoring off whatever is asked, as the platform does; the simulator has one and moves
// the phone near or away with setNear().
class ProximitySensor {
public:
    static std::shared_ptr<ProximitySensor> shared();

    bool isAvailable() const { return available_; }
    void setAvailable(bool available);

    bool isMonitoringEnabled() const { return monitoring_; }
    // Without a sensor the flag stays off.
    void setMonitoringEnabled(bool enabled);
    // True while the device is near the user (only while monitoring).
    bool proximityState() const { return monitoring_ && near_; }

    // The simulator (or a test) brings the device near or takes it away.
    void setNear(bool near);
    bool isNear() const { return near_; }

private:
    void changed(bool before);

    bool available_ = false;
    bool monitoring_ = false;
    bool near_ = false;
};

}  // namespace media
