// The device-local archive form of a typed message (a keyed archive of its fields).
#include "platform/backend/messaging/TypedMessage.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace backend {

namespace {

constexpr int64_t kArchiveVersion = 1;

bool has(const fnd::KeyedUnarchiver& in, const char* key, fnd::Value::Kind kind) {
    const fnd::Value* v = in.fields().find(key);
    return v && v->kind() == kind;
}

}  // namespace

fnd::Data TypedMessage::archive() const {
    fnd::KeyedArchiver out;
    out.encodeInt64("v", kArchiveVersion);
    out.encodeInt64("type", static_cast<int64_t>(mediaType_));
    out.encodeString("id", messageId());
    out.encodeString("conv", conversationId());
    out.encodeString("from", clientId());
    out.encodeString("content", content());
    out.encodeInt64("sent", sendTimestamp());
    out.encodeInt64("delivered", deliveredTimestamp());
    out.encodeInt64("status", static_cast<int64_t>(status()));
    out.encodeString("text", text_);
    out.encodeValue("attrs", fnd::Value(attributes_));
    out.encodeValue("file", fnd::Value(file_));
    if (location_) {
        out.encodeDouble("lat", location_->first);
        out.encodeDouble("lon", location_->second);
    }
    out.encodeString("path", localFilePath_);
    // Attributes and files hold plain values only, so the archive always succeeds.
    return out.archivedData().value_or(fnd::Data{});
}

std::shared_ptr<TypedMessage> TypedMessage::unarchive(const fnd::Data& bytes) {
    if (bytes.empty()) return nullptr;
    auto in = fnd::KeyedUnarchiver::fromData(bytes);
    if (!in) return nullptr;
    using K = fnd::Value::Kind;
    for (const char* key : {"v", "type", "sent", "delivered", "status"}) {
        if (!has(*in, key, K::Int)) return nullptr;
    }
    for (const char* key : {"id", "conv", "from", "content", "text", "path"}) {
        if (!has(*in, key, K::String)) return nullptr;
    }
    if (!has(*in, "attrs", K::Dictionary) || !has(*in, "file", K::Dictionary)) return nullptr;
    int64_t type = in->decodeInt64("type");
    int64_t status = in->decodeInt64("status");
    if (in->decodeInt64("v") != kArchiveVersion || !isKnownMediaType(type) || status < 0 || status > 4) return nullptr;
    bool hasLat = has(*in, "lat", K::Double), hasLon = has(*in, "lon", K::Double);
    if (hasLat != hasLon) return nullptr;

    auto message = withMediaType(static_cast<MediaType>(type));
    message->setMessageId(in->decodeString("id"));
    message->setConversationId(in->decodeString("conv"));
    message->setClientId(in->decodeString("from"));
    message->setContent(in->decodeString("content"));
    message->setSendTimestamp(in->decodeInt64("sent"));
    message->setDeliveredTimestamp(in->decodeInt64("delivered"));
    message->setStatus(static_cast<MessageStatus>(status));
    message->text_ = in->decodeString("text");
    message->attributes_ = in->decodeValue("attrs").asDictionary();
    message->file_ = in->decodeValue("file").asDictionary();
    if (hasLat) message->location_ = std::make_pair(in->decodeDouble("lat"), in->decodeDouble("lon"));
    message->localFilePath_ = in->decodeString("path");
    return message;
}

}  // namespace backend
