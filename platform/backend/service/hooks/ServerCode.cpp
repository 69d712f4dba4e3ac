/*
 * Keeps class hooks under the canonical class name, applied on registering and on look-up alike,
 * so both meet at one entry.
 */
#include "platform/backend/service/hooks/ServerCode.h"

#include "platform/backend/service/records/FieldOps.h"

namespace backend {

// Registering again under any spelling of the class replaces the earlier hooks.
void ServerCode::setHooks(const std::string& className, std::shared_ptr<const ClassHooks> hooks) {
    hooks_[fieldops::canonicalClassName(className)] = std::move(hooks);
}

// The pointer is borrowed: hooks_ keeps the ownership.
const ClassHooks* ServerCode::hooksOf(const std::string& className) const {
    if (hooks_.empty()) return nullptr;
    auto it = hooks_.find(fieldops::canonicalClassName(className));
    return it == hooks_.end() ? nullptr : it->second.get();
}

const CountedFields* ServerCode::countersOf(const std::string& className) const {
    return counters && counters->counts(className) ? counters.get() : nullptr;
}

std::shared_ptr<const ServerCode> ServerCode::plain() {
    static const auto plain = std::make_shared<const ServerCode>();
    return plain;
}

}  // namespace backend
