#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace backend {

// Who may read and write a class, as an app's server code sets it per class and field. Every
// class not set is open to every signed-in user; the service's own classes keep their own rules
// beside these (AccessRules).
struct ClassAccess {
    bool readBeforeSignIn = false;  // anyone reads it, signed in or not
    bool clientsWrite = true;       // false: devices only read it (the operator's class)
    bool clientsDelete = true;      // false: only the operator deletes its records
};

class AccessSettings {
public:
    // A device's push carries an alert, may raise the badge by one and name a sound; any other
    // key is one the app allows, each a text of at most `most` characters or (most == 0) a
    // whole number.
    struct PushKey {
        std::string name;
        size_t most = 0;
    };

    // The service's own: an account's secrets, and its mobile number, which goes to its owner
    // only, are hidden from every device.
    AccessSettings();

    void setClass(const std::string& className, ClassAccess access);
    // A field no device reads, queries, orders or includes by.
    void hideField(const std::string& className, const std::string& key);
    void allowPushKey(PushKey key);

    // Any letter case of the class finds its settings.
    const ClassAccess& of(const std::string& className) const;
    bool hides(const std::string& className, const std::string& key) const;
    const std::vector<PushKey>& pushKeys() const { return pushKeys_; }

private:
    std::map<std::string, ClassAccess> classes_;             // canonical class name
    std::map<std::string, std::set<std::string>> hidden_;    // canonical class name → keys
    std::vector<PushKey> pushKeys_;
};

}  // namespace backend
