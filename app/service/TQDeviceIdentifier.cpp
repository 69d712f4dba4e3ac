/*
 * Supplies an identifier kept in the keychain, making a random one when none is stored.
 */
#include "app/service/TQDeviceIdentifier.h"

#include <cstdio>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"

namespace {

// Formats 16 random bytes as uppercase hex in groups of 8-4-4-4-12, or gives nothing if no random
// bytes are available.
std::optional<std::string> randomUuid() {
    auto bytes = fnd::crypto::randomBytes(16);
    if (!bytes) return std::nullopt;
    auto& b = *bytes;
    // The masks keep the random low bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    char hex[3];
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        std::snprintf(hex, sizeof hex, "%02X", b[i]);
        text += hex;
    }
    return text;
}

}  // namespace

std::optional<std::string> TQDeviceIdentifier::value() {
    auto keychain = fnd::Keychain::shared();
    auto [item, status] = keychain->read(kService, kAccount);
    if (item && !item->value.empty()) return item->valueString();
    auto made = randomUuid();
    if (!made) return std::nullopt;
    fnd::KeychainItem fresh;
    fresh.service = kService;
    fresh.account = kAccount;
    fresh.description = kService;
    fresh.setValueString(*made);
    // An item with an empty value still occupies the service and account, so it is updated;
    // creating it again would collide.
    int stored = item ? keychain->update(fresh) : keychain->create(fresh);
    if (stored != fnd::keychain_status::kSuccess)
        fnd::Log::line("TQDeviceIdentifier: keychain write failed with status " + std::to_string(stored));
    (void)status;
    return made;
}
