/*
 * Reads, writes and removes one keychain item per user name, refusing an empty name when reading
 * or writing.
 */
#include "app/shell/TQAccountPassword.h"

#include "platform/foundation/Keychain.h"

std::optional<std::string> TQAccountPassword::password(const std::string& username) {
    if (username.empty()) return std::nullopt;
    auto [item, status] = fnd::Keychain::shared()->read(kService, username);
    // The status is not looked at: a failed read counts as no stored password.
    if (!item) return std::nullopt;
    std::string value = item->valueString();
    if (value.empty()) return std::nullopt;
    return value;
}

bool TQAccountPassword::setPassword(const std::string& username, const std::string& password) {
    if (username.empty()) return false;
    fnd::KeychainItem item;
    item.service = kService;
    item.account = username;
    item.description = kService;
    item.generic.assign(kService, kService + std::char_traits<char>::length(kService));
    item.setValueString(password);
    auto keychain = fnd::Keychain::shared();
    // Updating comes first so that an existing item is replaced; create covers an account without
    // one. False therefore means that both attempts failed.
    if (keychain->update(item) == fnd::keychain_status::kSuccess) return true;
    return keychain->create(item) == fnd::keychain_status::kSuccess;
}

void TQAccountPassword::remove(const std::string& username) { fnd::Keychain::shared()->remove(kService, username); }
