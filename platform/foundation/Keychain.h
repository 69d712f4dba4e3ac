#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/KeychainItem.h"

namespace fnd {

// The device keychain stand-in: generic-password items kept outside the application home
// (setting "keychain_folder"), one file per item, files 0600 in a 0700 folder. Item values
// never appear in logs or error texts. Thread-safe.
class Keychain {
public:
    static std::shared_ptr<Keychain> shared();

    Keychain();  // the folder from the settings
    explicit Keychain(std::string folder);

    // The item for (service, account); status kItemNotFound when there is none.
    std::pair<std::optional<KeychainItem>, int> read(const std::string& service, const std::string& account) const;
    int create(const KeychainItem& item);  // kDuplicateItem when one exists already
    int update(const KeychainItem& item);  // kItemNotFound when there is none
    int remove(const std::string& service, const std::string& account);

    const std::string& folder() const { return folder_; }

private:
    std::string fileFor(const std::string& service, const std::string& account) const;
    std::pair<std::optional<KeychainItem>, int> load(const std::string& file) const;
    int store(const std::string& file, const KeychainItem& item);

    mutable std::mutex mutex_;
    std::string folder_;
};

}  // namespace fnd
