/*
 * Points at a record without owning it and hands out the live record or, once that is gone, a stub
 * made from its class and id. Comparison and JSON both go through record(), so a link acts as what
 * it points to. resolve() looks for links first and rebuilds a value only when it holds one.
 */
#include "platform/backend/sdk/RecordLink.h"

#include "platform/backend/sdk/BackendObject.h"

namespace backend {

namespace {
bool holdsLink(const fnd::Value& value) {
    if (value.isArray()) {
        for (const auto& item : value.asArray())
            if (holdsLink(item)) return true;
    } else if (value.isDictionary()) {
        for (const auto& [key, item] : value.asDictionary())
            if (holdsLink(item)) return true;
    } else if (value.isObject()) {
        return value.as<RecordLink>() != nullptr;
    }
    return false;
}

fnd::Value resolveAll(const fnd::Value& value) {
    if (value.isArray()) {
        fnd::Array out;
        out.reserve(value.asArray().size());
        for (const auto& item : value.asArray()) out.push_back(resolveAll(item));
        return fnd::Value(std::move(out));
    }
    if (value.isDictionary()) {
        fnd::Dictionary out;
        for (const auto& [key, item] : value.asDictionary()) out.set(key, resolveAll(item));
        return fnd::Value(std::move(out));
    }
    if (auto link = value.as<RecordLink>()) return fnd::Value(link->record());
    return value;
}
}  // namespace

RecordLink::RecordLink(const std::shared_ptr<BackendObject>& record)
    : record_(record), client_(record->client()), className_(record->className()), objectId_(record->objectId()) {}

std::shared_ptr<BackendObject> RecordLink::record() const {
    if (auto live = record_.lock()) {
        // Copied on each read because a record may get its id after it was linked; the last id
        // seen here goes into the stub.
        objectId_ = live->objectId();
        return live;
    }
    // The client is held weakly too, so the stub gets null when the client has gone.
    if (!stub_) stub_ = BackendObject::withoutData(className_, objectId_, client_.lock());
    return stub_;
}

bool RecordLink::isEqualTo(const fnd::Object& other) const {
    if (this == &other) return true;
    auto mine = record();
    // The other link is resolved as well, so two links to one record are equal.
    if (auto link = dynamic_cast<const RecordLink*>(&other)) return mine->isEqualTo(*link->record());
    return mine->isEqualTo(other);
}

nlohmann::ordered_json RecordLink::jsonValue() const { return record()->jsonValue(); }

fnd::Value RecordLink::resolve(const fnd::Value& value) { return holdsLink(value) ? resolveAll(value) : value; }

}  // namespace backend
