#include "platform/backend/sdk/Codec.h"

#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendObject.h"
#include "platform/backend/sdk/ClassRegistry.h"

namespace backend::codec {

namespace {
std::string typeOf(const Json& json) {
    auto it = json.find("__type");
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

std::optional<fnd::Date> decodeDate(const Json& json) {
    if (json.is_number()) return fnd::Date{json.get<double>()};
    if (json.is_string()) return fnd::parseIsoString(json.get<std::string>());
    if (json.is_object() && typeOf(json) == "Date" && json.contains("iso") && json["iso"].is_string())
        return fnd::parseIsoString(json["iso"].get<std::string>());
    return std::nullopt;
}

BackendObjectPtr decodeRecord(const Json& json, const std::shared_ptr<Client>& client) {
    if (!json.is_object()) return nullptr;
    auto cls = json.find("className");
    auto id = json.find("objectId");
    if (cls == json.end() || !cls->is_string()) return nullptr;
    if (typeOf(json) == "Pointer") {
        if (id == json.end() || !id->is_string()) return nullptr;
        return BackendObject::withoutData(*cls, *id, client);
    }
    auto object = ClassRegistry::shared()->make(*cls);
    object->setClient(client);
    object->mergeFromServer(json, true);
    return object;
}

fnd::Value decode(const Json& json, const std::shared_ptr<Client>& client) {
    if (json.is_array()) {
        fnd::Array out;
        out.reserve(json.size());
        for (const auto& item : json) out.push_back(decode(item, client));
        return fnd::Value(std::move(out));
    }
    if (json.is_object()) {
        std::string type = typeOf(json);
        if (type == "Pointer" || type == "Object") {
            if (auto record = decodeRecord(json, client)) return fnd::Value(record);
        } else if (type == "File") {
            return fnd::Value(BackendFile::fromJson(json, client));
        } else if (type == "Date" || type == "Bytes") {
            return fnd::Value::fromJson(json);
        } else {
            fnd::Dictionary out;
            for (auto it = json.begin(); it != json.end(); ++it) out.set(it.key(), decode(it.value(), client));
            return fnd::Value(std::move(out));
        }
    }
    return fnd::Value::fromJson(json);
}

BackendObjectPtr decodeRecord(Json&& json, const std::shared_ptr<Client>& client) {
    if (!json.is_object() || typeOf(json) != "Object") return decodeRecord(static_cast<const Json&>(json), client);
    auto cls = json.find("className");
    if (cls == json.end() || !cls->is_string()) return nullptr;
    auto object = ClassRegistry::shared()->make(*cls);
    object->setClient(client);
    object->mergeFromServer(std::move(json));
    return object;
}

fnd::Value decode(Json&& json, const std::shared_ptr<Client>& client) {
    if (json.is_string()) return fnd::Value(std::move(json.get_ref<std::string&>()));
    if (json.is_array()) {
        fnd::Array out;
        out.reserve(json.size());
        for (auto& item : json) out.push_back(decode(std::move(item), client));
        return fnd::Value(std::move(out));
    }
    if (json.is_object() && typeOf(json).empty()) {
        fnd::Dictionary out;
        for (auto& [key, value] : json.get_ref<Json::object_t&>()) out.set(key, decode(std::move(value), client));
        return fnd::Value(std::move(out));
    }
    if (json.is_object() && typeOf(json) == "Object") {
        if (auto record = decodeRecord(std::move(json), client)) return fnd::Value(record);
    }
    return decode(static_cast<const Json&>(json), client);
}

Json encode(const fnd::Value& value) { return value.toJson(); }

}  // namespace backend::codec
