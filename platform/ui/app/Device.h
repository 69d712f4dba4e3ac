#pragma once

#include <memory>
#include <string>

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
    // The system's version as "major.minor"; tests may pretend an older system.
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string v) { systemVersion_ = std::move(v); }

private:
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
    bool proximityMonitoring_ = false;
    std::string systemVersion_ = "8.0";
};

}  // namespace ui
