#pragma once

#include <optional>
#include <string>

// The password of an account this installation signs in with, kept in the device keychain
// (never in the user record): one item per account, all named "TQAccountPassword", the user
// name as the item's account. The quick start writes the device account's item, the mobile
// login its own account's item, and the silent sign-in reads the item of the user name it
// signs in with, so a login with another account never loses the device account's password.
class TQAccountPassword {
public:
    static constexpr const char* kService = "TQAccountPassword";

    // Nothing when no password is stored for the account (or it is empty).
    static std::optional<std::string> password(const std::string& username);
    // Creates or replaces the account's item; false when the keychain refused (or no name).
    static bool setPassword(const std::string& username, const std::string& password);
    static void remove(const std::string& username);
};
