#pragma once

#include <optional>
#include <string>

// The per-device identifier: the user name of this installation's quick-start account. It is
// kept in the keychain, so it outlives a reinstall of the app and stays the same every run.
class TQDeviceIdentifier {
public:
    static constexpr const char* kService = "TQDeviceUDID";
    static constexpr const char* kAccount = "TQDeviceUDID";

    // The stored identifier; made (a random UUID) and stored on first use. Nothing only when
    // the random source fails.
    static std::optional<std::string> value();
};
