#include "app/shell/TQAccountPassword.h"

#include "platform/foundation/Keychain.h"

std::optional<std::string> TQAccountPassword::password() {
    auto [item, status] = fnd::Keychain::shared()->read(kService, kAccount);
    if (!item) return std::nullopt;
    std::string value = item->valueString();
    if (value.empty()) return std::nullopt;
    return value;
}

bool TQAccountPassword::setPassword(const std::string& password) {
    fnd::KeychainItem item;
    item.service = kService;
    item.account = kAccount;
    item.setValueString(password);
    auto keychain = fnd::Keychain::shared();
    if (keychain->update(item) == fnd::keychain_status::kSuccess) return true;
    return keychain->create(item) == fnd::keychain_status::kSuccess;
}

void TQAccountPassword::remove() { fnd::Keychain::shared()->remove(kService, kAccount); }
