#pragma once

#include <memory>
#include <string>

#include "platform/backend/sdk/BackendObject.h"

namespace backend {

// This device's installation record (class "_Installation"): created on first use and
// remembered on the device. Extra fields (the user an app names as its owner) are ordinary fields.
class PushInstallation : public BackendObject {
public:
    static std::string parseClassName() { return "_Installation"; }
    explicit PushInstallation(std::shared_ptr<Client> client = nullptr);

    static std::shared_ptr<PushInstallation> currentInstallation(std::shared_ptr<Client> client = nullptr);

    std::string installationId() const { return getString("installationId"); }
    std::string deviceToken() const { return getString("deviceToken"); }
    void setDeviceToken(const std::string& token) { set("deviceToken", token); }
    void setDeviceTokenFromData(const fnd::Data& token);  // as lower-case hex
    int64_t badge() const { return getInt("badge"); }
    void setBadge(int64_t badge) { set("badge", badge); }

    // Re-reads the installation from the service (the badge raised by pushes).
    Result<bool> refresh() { return fetch(); }
};

}  // namespace backend
