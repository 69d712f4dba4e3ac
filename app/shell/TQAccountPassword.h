#pragma once

#include <optional>
#include <string>

// The password of the account this installation signs in with, kept in the device keychain
// (never in the user record). Written by the quick start and the mobile login, read by the
// silent sign-in.
class TQAccountPassword {
public:
    static constexpr const char* kService = "TQAccountPassword";
    static constexpr const char* kAccount = "TQAccountPassword";

    // Nothing when no password is stored (or it is empty).
    static std::optional<std::string> password();
    // Creates or replaces the item; false when the keychain refused.
    static bool setPassword(const std::string& password);
    static void remove();
};
