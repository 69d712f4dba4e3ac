#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"

class AppDelegate;

namespace phone {

// One simulated phone: its folders (home, keychain, backend data) under one device folder,
// the application with its delegate, the embedded backend, and pushes routed to the app.
class Device {
public:
    // "phone-1" under the settings' data folder.
    static std::string defaultFolder();

    explicit Device(std::string folder);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& folder() const { return folder_; }
    std::string name() const;  // the folder's last component

    // Makes the folders and points the settings at them; before anything else runs.
    fnd::MaybeError prepare();
    // The main thread takes the run loop; the application delegate starts the app.
    void launch();
    // Lets what is due now run (without moving a manual clock).
    static void settle();
    // Will-terminate, preferences written, every store closed.
    void terminate();

    std::shared_ptr<AppDelegate> delegate() const { return delegate_; }

private:
    std::string folder_;
    std::shared_ptr<AppDelegate> delegate_;
    bool launched_ = false;
    bool terminated_ = false;
};

}  // namespace phone
