// The device-local archive form of a typed message (a keyed archive of its fields).
#include "platform/backend/messaging/TypedMessage.h"

#include <string_view>
#include <vector>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedArchiver.h"

namespace backend {

namespace {

constexpr int64_t kArchiveVersion = 1;

using Kind = fnd::Value::Kind;

// The archive's fields in the order archive() writes them, each with the kind it must have.
enum Field : uint8_t {
    kV, kType, kId, kConv, kFrom, kContent, kSent, kDelivered, kStatus, kText, kAttrs, kFile, kLat, kLon, kPath,
    kFieldCount
};

struct FieldSpec {
    std::string_view key;
    Kind kind;
};

constexpr FieldSpec kFields[kFieldCount] = {
    {"v", Kind::Int},         {"type", Kind::Int},    {"id", Kind::String},      {"conv", Kind::String},
    {"from", Kind::String},   {"content", Kind::String}, {"sent", Kind::Int},    {"delivered", Kind::Int},
    {"status", Kind::Int},    {"text", Kind::String}, {"attrs", Kind::Dictionary}, {"file", Kind::Dictionary},
    {"lat", Kind::Double},    {"lon", Kind::Double},  {"path", Kind::String},
};

// The fields of one archive as they are read, each value taken where it arrives: no
// dictionary of the fields is built and no key is looked up in one. The fields come in the
// written order, so the next expected field is tried first.
class FlatFields {
public:
    bool take(std::string_view key, fnd::Value&& value) {
        int field = indexOf(key);
        if (field < 0) {
            // Fields this version does not know are passed over, but, as anywhere in an
            // archive, a key twice makes it unreadable.
            for (const auto& other : others_)
                if (other == key) return false;
            others_.emplace_back(key);
            return true;
        }
        auto bit = uint32_t{1} << field;
        if (seen_ & bit) return false;
        seen_ |= bit;
        values_[field] = std::move(value);
        next_ = field + 1;
        return true;
    }
    // Present with the kind the field must have.
    bool has(Field field) const {
        return (seen_ & (uint32_t{1} << field)) && values_[field].kind() == kFields[field].kind;
    }
    fnd::Value& operator[](Field field) { return values_[field]; }

private:
    int indexOf(std::string_view key) const {
        if (next_ < kFieldCount && kFields[next_].key == key) return next_;
        for (int i = 0; i < kFieldCount; ++i)
            if (kFields[i].key == key) return i;
        return -1;
    }
    fnd::Value values_[kFieldCount];
    uint32_t seen_ = 0;
    int next_ = 0;
    std::vector<std::string> others_;
};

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
    FlatFields in;
    auto take = [&](std::string_view key, fnd::Value&& value) { return in.take(key, std::move(value)); };
    if (!fnd::KeyedArchive::unarchiveFields(bytes, take)) return nullptr;
    for (Field field : {kV, kType, kSent, kDelivered, kStatus, kId, kConv, kFrom, kContent, kText, kPath, kAttrs, kFile}) {
        if (!in.has(field)) return nullptr;
    }
    int64_t type = in[kType].asInt();
    int64_t status = in[kStatus].asInt();
    if (in[kV].asInt() != kArchiveVersion || !isKnownMediaType(type) || status < 0 || status > 4) return nullptr;
    bool hasLat = in.has(kLat), hasLon = in.has(kLon);
    if (hasLat != hasLon) return nullptr;

    auto message = withMediaType(static_cast<MediaType>(type));
    message->setMessageId(in[kId].asString());
    message->setConversationId(in[kConv].asString());
    message->setClientId(in[kFrom].asString());
    message->setContent(in[kContent].asString());
    message->setSendTimestamp(in[kSent].asInt());
    message->setDeliveredTimestamp(in[kDelivered].asInt());
    message->setStatus(static_cast<MessageStatus>(status));
    message->text_ = in[kText].asString();
    message->attributes_ = std::move(in[kAttrs].mutableDictionary());
    message->file_ = std::move(in[kFile].mutableDictionary());
    if (hasLat) message->location_ = std::make_pair(in[kLat].asDouble(), in[kLon].asDouble());
    message->localFilePath_ = in[kPath].asString();
    return message;
}

}  // namespace backend
