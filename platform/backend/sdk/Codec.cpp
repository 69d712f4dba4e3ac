/*
 * Turns the wire's JSON into values and records and back. decode() and decodeRecord() call each
 * other down the tree: decode() picks by "__type", and decodeRecord() has the class registry make
 * the object and merges the JSON into it, which may lead back here for nested values. Each has a
 * copying form and a moving form; the moving one handles the common cases and leaves the rest to
 * the copying one. Markers of shared records are resolved by a SharedDecoder passed along the
 * whole way, which keeps each decoded record for later places.
 */
#include "platform/backend/sdk/Codec.h"

#include <string_view>

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendObject.h"
#include "platform/backend/sdk/ClassRegistry.h"

namespace backend::codec {

namespace {
// The type an object names ("" for none, or one that is not text), viewed in the object.
std::string_view typeOf(const Json& json) {
    auto it = json.find("__type");
    return it != json.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
}
}  // namespace

std::optional<fnd::Date> decodeDate(const Json& json) {
    if (json.is_number()) return fnd::Date{json.get<double>()};
    if (json.is_string()) return fnd::parseIsoString(json.get<std::string>());
    if (json.is_object() && typeOf(json) == "Date" && json.contains("iso") && json["iso"].is_string())
        return fnd::parseIsoString(json["iso"].get<std::string>());
    return std::nullopt;
}

SharedDecoder::SharedDecoder(std::shared_ptr<const SharedRecords> shared, std::shared_ptr<Client> client)
    : shared_(std::move(shared)), client_(std::move(client)) {
    // One empty slot per shared record; a null slot means not decoded yet.
    if (shared_) decoded_.resize(shared_->size());
}

BackendObjectPtr SharedDecoder::decoded(size_t index) {
    if (!decoded_[index]) {
        // Decoding a record can reach markers inside it and come back here. The outer index is
        // saved and put back, so decoding_ names the innermost record in progress and is empty
        // again at the end.
        auto outer = decoding_;
        decoding_ = index;
        // A record held as text is read into a tree of its own, which the decoding takes apart.
        if (shared_->textAt(index)) decoded_[index] = decodeRecord(shared_->tree(index), client_, this);
        else decoded_[index] = decodeRecord(shared_->at(index), client_, this);
        decoding_ = outer;
    }
    return decoded_[index];
}

fnd::Value SharedDecoder::valueOf(size_t index) {
    // The index comes from the answer, so it is checked before it is used on decoded_. A marker
    // that fails the check becomes a null value.
    if (!shared_ || !shared_->valid(index, decoding_)) return fnd::Value();
    auto record = decoded(index);
    if (!record) return fnd::Value();
    // Inside a record decoded once, the record it shows is itself decoded once; a place of
    // the answer gets a copy of its own.
    if (decoding_) return fnd::Value(record);
    // If two places of an answer show record 3, it is decoded once and each place gets its own
    // loadedCopy(). If record 5 contains record 3, record 5 holds the decoded one directly.
    return fnd::Value(record->loadedCopy());
}

BackendObjectPtr decodeRecord(const Json& json, const std::shared_ptr<Client>& client, SharedDecoder* shared) {
    if (!json.is_object()) return nullptr;
    auto cls = json.find("className");
    auto id = json.find("objectId");
    if (cls == json.end() || !cls->is_string()) return nullptr;
    // A pointer carries no fields, so it becomes a record with only class and id, and both must be
    // text. Other records may lack an objectId.
    if (typeOf(json) == "Pointer") {
        if (id == json.end() || !id->is_string()) return nullptr;
        return BackendObject::withoutData(*cls, *id, client);
    }
    auto object = ClassRegistry::shared()->make(*cls);
    object->setClient(client);
    object->mergeFromServer(json, true, shared);
    return object;
}

fnd::Value decode(const Json& json, const std::shared_ptr<Client>& client, SharedDecoder* shared) {
    // Markers are tested first, since they would otherwise pass for plain values. Without a
    // SharedDecoder there is nothing to resolve them with, and the result is null.
    if (auto index = SharedRecords::markerIndex(json)) return shared ? shared->valueOf(*index) : fnd::Value();
    if (json.is_binary()) return fnd::Value();
    if (json.is_array()) {
        fnd::Array out;
        out.reserve(json.size());
        for (const auto& item : json) out.push_back(decode(item, client, shared));
        return fnd::Value(std::move(out));
    }
    if (json.is_object()) {
        const std::string_view type = typeOf(json);
        if (type == "Pointer" || type == "Object") {
            if (auto record = decodeRecord(json, client, shared)) return fnd::Value(record);
        } else if (type == "File") {
            return fnd::Value(BackendFile::fromJson(json, client));
        } else if (type == "Date" || type == "Bytes") {
            return fnd::Value::fromJson(json);
        } else {
            fnd::Dictionary out;
            // Reached with no "__type" or an unfamiliar one; in the second case "__type" stays in
            // the dictionary as an ordinary key.
            for (auto it = json.begin(); it != json.end(); ++it) out.set(it.key(), decode(it.value(), client, shared));
            return fnd::Value(std::move(out));
        }
    }
    // Plain values end here, and so does a "Pointer" or "Object" that decodeRecord() refused, for
    // example one without a className: it is kept as generic data.
    return fnd::Value::fromJson(json);
}

BackendObjectPtr decodeRecord(Json&& json, const std::shared_ptr<Client>& client, SharedDecoder* shared) {
    // Only a full record gains from moving its fields out; pointers and malformed input take the
    // copying form.
    if (!json.is_object() || typeOf(json) != "Object") return decodeRecord(static_cast<const Json&>(json), client, shared);
    auto cls = json.find("className");
    if (cls == json.end() || !cls->is_string()) return nullptr;
    auto object = ClassRegistry::shared()->make(*cls);
    object->setClient(client);
    object->mergeFromServer(std::move(json), shared);
    return object;
}

fnd::Value decode(Json&& json, const std::shared_ptr<Client>& client, SharedDecoder* shared) {
    // Plain values are made here at once: a page of records is mostly texts and numbers.
    switch (json.type()) {
        case Json::value_t::string: return fnd::Value(std::move(json.get_ref<std::string&>()));
        case Json::value_t::number_integer: return fnd::Value(json.get<int64_t>());
        case Json::value_t::number_unsigned: return fnd::Value(static_cast<int64_t>(json.get<uint64_t>()));
        case Json::value_t::number_float:
            // A marker can have the form of a floating-point number, so it is looked for before
            // the value is read as a double. The copying decode() below resolves it.
            if (SharedRecords::markerIndex(json)) break;
            return fnd::Value(json.get<double>());
        case Json::value_t::boolean: return fnd::Value(json.get<bool>());
        case Json::value_t::null: return fnd::Value();
        case Json::value_t::array: {
            fnd::Array out;
            out.reserve(json.size());
            for (auto& item : json) out.push_back(decode(std::move(item), client, shared));
            return fnd::Value(std::move(out));
        }
        case Json::value_t::object: {
            const std::string_view type = typeOf(json);
            if (type.empty()) {
                fnd::Dictionary out;
                for (auto& [key, value] : json.get_ref<Json::object_t&>()) out.set(key, decode(std::move(value), client, shared));
                return fnd::Value(std::move(out));
            }
            // decodeRecord() returns null here only for a missing or non-text className, which it
            // checks before moving anything. The JSON is therefore still whole for the copying
            // decode() at the end.
            if (type == "Object")
                if (auto record = decodeRecord(std::move(json), client, shared)) return fnd::Value(record);
            break;
        }
        default: break;
    }
    return decode(static_cast<const Json&>(json), client, shared);
}

Json encode(const fnd::Value& value) { return value.toJson(); }

}  // namespace backend::codec
