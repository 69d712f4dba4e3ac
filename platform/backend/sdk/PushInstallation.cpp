/*
 * Reaches this device's installation record through a client and writes a raw push token into it
 * as text.
 */
#include "platform/backend/sdk/PushInstallation.h"

#include "platform/backend/sdk/Client.h"

namespace backend {

PushInstallation::PushInstallation(std::shared_ptr<Client> client) : BackendObject(parseClassName(), std::move(client)) {}

std::shared_ptr<PushInstallation> PushInstallation::currentInstallation(std::shared_ptr<Client> client) {
    return (client ? client : Client::defaultClient())->currentInstallation();
}

void PushInstallation::setDeviceTokenFromData(const fnd::Data& token) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (auto b : token) {
        // The high four bits go first and zeros are kept: 0x0A gives "0a".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    setDeviceToken(hex);
}

}  // namespace backend
