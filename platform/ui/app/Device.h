#pragma once

#include <memory>

namespace ui {

enum class UserInterfaceIdiom { Phone, Pad };

// The device the app runs on: a phone unless a test says otherwise. There is no proximity
// sensor, so the proximity state always reads false.
class Device {
public:
    static std::shared_ptr<Device> currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UserInterfaceIdiom i) { idiom_ = i; }
    bool isProximityMonitoringEnabled() const { return proximityMonitoring_; }
    void setProximityMonitoringEnabled(bool e) { proximityMonitoring_ = e; }
    bool proximityState() const { return false; }

private:
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
    bool proximityMonitoring_ = false;
};

}  // namespace ui
