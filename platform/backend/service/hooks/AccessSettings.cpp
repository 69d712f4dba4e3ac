/*
 * Stores an app's access rules per class and answers lookups, falling back to ClassAccess's
 * defaults for a class not set. Names are made canonical both when stored and when looked up, or
 * the two would not meet.
 */
#include "platform/backend/service/hooks/AccessSettings.h"

#include "platform/backend/service/records/FieldOps.h"

namespace backend {

AccessSettings::AccessSettings() {
    for (const char* key : {"authData", "mobilePhoneNumber"}) hideField("_User", key);
}

void AccessSettings::setClass(const std::string& className, ClassAccess access) {
    // A second call for a class replaces its whole setting.
    classes_[fieldops::canonicalClassName(className)] = access;
}

void AccessSettings::hideField(const std::string& className, const std::string& key) {
    hidden_[fieldops::canonicalClassName(className)].insert(key);
}

void AccessSettings::allowPushKey(PushKey key) { pushKeys_.push_back(std::move(key)); }

const ClassAccess& AccessSettings::of(const std::string& className) const {
    // Static, because a reference to it is returned and must outlive the call.
    static const ClassAccess open;
    auto it = classes_.find(fieldops::canonicalClassName(className));
    return it == classes_.end() ? open : it->second;
}

bool AccessSettings::hides(const std::string& className, const std::string& key) const {
    // No record's password or session token leaves the service, whatever its class.
    if (key == "password" || key == "sessionToken") return true;
    auto it = hidden_.find(fieldops::canonicalClassName(className));
    // Keys, unlike class names, are compared exactly as given.
    return it != hidden_.end() && it->second.contains(key);
}

}  // namespace backend
