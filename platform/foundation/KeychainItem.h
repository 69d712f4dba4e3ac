#pragma once

#include <string>

#include "platform/foundation/Value.h"

namespace fnd {

// One generic-password item; (service, account) identify it.
struct KeychainItem {
    std::string service;
    std::string account;
    Data value;  // the secret; never logged
    std::string accessGroup;
    std::string description;
    Data generic;  // an opaque attribute kept beside the secret

    std::string valueString() const { return std::string(value.begin(), value.end()); }
    void setValueString(const std::string& text) { value.assign(text.begin(), text.end()); }
    bool operator==(const KeychainItem&) const = default;
};

// Status codes of keychain calls.
namespace keychain_status {
inline constexpr int kSuccess = 0;
inline constexpr int kItemNotFound = -25300;
inline constexpr int kDuplicateItem = -25299;
inline constexpr int kBadParameter = -50;
inline constexpr int kIoFailure = -36;
inline constexpr int kDecodeFailure = -26275;
}  // namespace keychain_status

}  // namespace fnd
