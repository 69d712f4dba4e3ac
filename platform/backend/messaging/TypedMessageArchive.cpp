// The device-local archive form of a typed message.
#include "platform/backend/messaging/TypedMessage.h"

#include "platform/backend/messaging/JsonLimits.h"

namespace backend {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kArchiveVersion = 1;

const Json* member(const Json& json, const char* key, Json::value_t type) {
    auto it = json.find(key);
    if (it == json.end()) return nullptr;
    if (it->type() == type) return &*it;
    // Integers may come back signed or unsigned.
    if ((type == Json::value_t::number_integer && it->is_number_unsigned()) ||
        (type == Json::value_t::number_float && it->is_number())) {
        return &*it;
    }
    return nullptr;
}

bool readString(const Json& json, const char* key, std::string& out) {
    auto* v = member(json, key, Json::value_t::string);
    if (!v) return false;
    out = v->get<std::string>();
    return true;
}

bool readInt(const Json& json, const char* key, int64_t& out) {
    auto* v = member(json, key, Json::value_t::number_integer);
    if (!v) return false;
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
    out = v->get<int64_t>();
    return true;
}

}  // namespace

fnd::Data TypedMessage::archive() const {
    Json json = Json::object();
    json["v"] = kArchiveVersion;
    json["type"] = static_cast<int>(mediaType_);
    json["id"] = messageId();
    json["conv"] = conversationId();
    json["from"] = clientId();
    json["content"] = content();
    json["sent"] = sendTimestamp();
    json["delivered"] = deliveredTimestamp();
    json["status"] = static_cast<int>(status());
    json["text"] = text_;
    json["attrs"] = fnd::Value(attributes_).toJson();
    json["file"] = fnd::Value(file_).toJson();
    if (location_) json["loc"] = Json::array({location_->first, location_->second});
    json["path"] = localFilePath_;
    std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return fnd::Data(text.begin(), text.end());
}

std::shared_ptr<TypedMessage> TypedMessage::unarchive(const fnd::Data& bytes) {
    if (bytes.empty()) return nullptr;
    Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json_limits::withinDepth(json)) return nullptr;
    int64_t version = 0, type = 0, sent = 0, delivered = 0, status = 0;
    if (!readInt(json, "v", version) || version != kArchiveVersion) return nullptr;
    if (!readInt(json, "type", type) || !isKnownMediaType(type)) return nullptr;
    if (!readInt(json, "status", status) || status < 0 || status > 4) return nullptr;
    std::string id, conv, from, content, text, path;
    if (!readString(json, "id", id) || !readString(json, "conv", conv) || !readString(json, "from", from) ||
        !readString(json, "content", content) || !readString(json, "text", text) || !readString(json, "path", path) ||
        !readInt(json, "sent", sent) || !readInt(json, "delivered", delivered)) {
        return nullptr;
    }
    auto* attrs = member(json, "attrs", Json::value_t::object);
    auto* file = member(json, "file", Json::value_t::object);
    if (!attrs || !file) return nullptr;

    auto message = withMediaType(static_cast<MediaType>(type));
    message->setMessageId(std::move(id));
    message->setConversationId(std::move(conv));
    message->setClientId(std::move(from));
    message->setContent(std::move(content));
    message->setSendTimestamp(sent);
    message->setDeliveredTimestamp(delivered);
    message->setStatus(static_cast<MessageStatus>(status));
    message->text_ = std::move(text);
    message->attributes_ = fnd::Value::fromJson(*attrs).asDictionary();
    message->file_ = fnd::Value::fromJson(*file).asDictionary();
    if (auto loc = json.find("loc"); loc != json.end()) {
        if (!loc->is_array() || loc->size() != 2 || !(*loc)[0].is_number() || !(*loc)[1].is_number()) return nullptr;
        message->location_ = std::make_pair((*loc)[0].get<double>(), (*loc)[1].get<double>());
    }
    message->localFilePath_ = std::move(path);
    return message;
}

}  // namespace backend
