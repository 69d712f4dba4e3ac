// The device-local archive form of a typed message (a keyed archive of its fields).
#include "platform/backend/messaging/TypedMessage.h"

#include <string_view>
#include <unordered_set>

#include "platform/foundation/KeyedArchiveReader.h"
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

constexpr uint32_t bitOf(Field field) { return uint32_t{1} << field; }

// Every field but the location must be there, of its kind.
constexpr uint32_t kRequired = (bitOf(kFieldCount) - 1) & ~(bitOf(kLat) | bitOf(kLon));

// The field a key names, or -1 for a key this version does not know. The fields come in the
// written order, so the search starts at the one expected next.
// Keys are a few letters: compared in line rather than through a library call per field.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

int fieldNamed(std::string_view key, int expected) {
    for (int i = expected; i < kFieldCount; ++i)
        if (sameKey(kFields[i].key, key)) return i;
    for (int i = 0; i < expected && i < kFieldCount; ++i)
        if (sameKey(kFields[i].key, key)) return i;
    return -1;
}

// The fields of one archive, each read straight from the bytes into its own member: no
// dictionary of the fields is built and no key is looked up in one.
struct ArchivedFields {
    int64_t version = 0, type = 0, sent = 0, delivered = 0, status = 0;
    std::string id, conv, from, content, text, path;
    fnd::Dictionary attrs, file;
    double lat = 0, lon = 0;
    uint32_t found = 0;  // present with the kind the field must have

    bool has(Field field) const { return found & bitOf(field); }

    // The value of `field`, which the reader has found to be of the field's kind.
    bool readValue(fnd::KeyedArchiveReader& in, Field field) {
        switch (field) {
            case kV: return in.intItem(version);
            case kType: return in.intItem(type);
            case kId: return in.stringItem(id);
            case kConv: return in.stringItem(conv);
            case kFrom: return in.stringItem(from);
            case kContent: return in.stringItem(content);
            case kSent: return in.intItem(sent);
            case kDelivered: return in.intItem(delivered);
            case kStatus: return in.intItem(status);
            case kText: return in.stringItem(text);
            case kAttrs: return in.dictionaryItem(attrs, 1);
            case kFile: return in.dictionaryItem(file, 1);
            case kLat: return in.doubleItem(lat);
            case kLon: return in.doubleItem(lon);
            case kPath: return in.stringItem(path);
            case kFieldCount: break;
        }
        return false;
    }

    // The layout archive() writes, read straight through: every field in its place, each key
    // compared with a constant, each value read as its kind, the location's two only when the
    // count has them. False on anything else (which the general read below then decides), so it
    // takes exactly what that read would take, the same way.
    bool readAsWritten(const uint8_t* bytes, size_t size) {
        constexpr uint64_t kWithoutLocation = kFieldCount - 2;
        fnd::KeyedArchiveReader in(bytes, size);
        uint64_t count;
        if (!in.rootDictionary(count) || (count != kWithoutLocation && count != kFieldCount)) return false;
        bool located = count == kFieldCount;
        bool whole = keyIs(in, "v") && in.intItem(version) &&
                     keyIs(in, "type") && in.intItem(type) &&
                     keyIs(in, "id") && in.stringItem(id) &&
                     keyIs(in, "conv") && in.stringItem(conv) &&
                     keyIs(in, "from") && in.stringItem(from) &&
                     keyIs(in, "content") && in.stringItem(content) &&
                     keyIs(in, "sent") && in.intItem(sent) &&
                     keyIs(in, "delivered") && in.intItem(delivered) &&
                     keyIs(in, "status") && in.intItem(status) &&
                     keyIs(in, "text") && in.stringItem(text) &&
                     keyIs(in, "attrs") && in.dictionaryItem(attrs, 1) &&
                     keyIs(in, "file") && in.dictionaryItem(file, 1) &&
                     (!located || (keyIs(in, "lat") && in.doubleItem(lat) && keyIs(in, "lon") && in.doubleItem(lon))) &&
                     keyIs(in, "path") && in.stringItem(path) && in.atEnd();
        if (!whole) return false;
        found = located ? bitOf(kFieldCount) - 1 : kRequired;
        return true;
    }

    // The next key is `expected`: of a constant length, compared in line.
    template <size_t N>
    static bool keyIs(fnd::KeyedArchiveReader& in, const char (&expected)[N]) {
        std::string_view k;
        if (!in.key(k) || k.size() != N - 1) return false;
        for (size_t i = 0; i + 1 < N; ++i)
            if (k[i] != expected[i]) return false;
        return true;
    }

    // False when the bytes are not a whole archive of root fields, or hold a key twice.
    bool read(const uint8_t* bytes, size_t size) {
        fnd::KeyedArchiveReader in(bytes, size);
        uint64_t count;
        if (!in.rootDictionary(count)) return false;
        uint32_t seen = 0;                           // present, of any kind
        std::unordered_set<std::string_view> others;  // keys this version does not know
        int expected = 0;
        for (uint64_t i = 0; i < count; ++i) {
            std::string_view key;
            if (!in.key(key)) return false;
            int field = fieldNamed(key, expected);
            if (field < 0) {
                // Passed over, but read whole and checked; and, as anywhere in an archive, a
                // key twice makes it unreadable.
                fnd::Value skipped;
                if (!others.insert(key).second || !in.item(skipped, 1)) return false;
                continue;
            }
            auto bit = bitOf(Field(field));
            if (seen & bit) return false;
            seen |= bit;
            expected = field + 1;
            if (in.nextKind() == kFields[field].kind) {
                if (!readValue(in, Field(field))) return false;
                found |= bit;
            } else {
                // Of another kind: read whole and checked, and the field counts as absent.
                fnd::Value other;
                if (!in.item(other, 1)) return false;
            }
        }
        return in.atEnd();
    }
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

std::shared_ptr<TypedMessage> TypedMessage::unarchive(const uint8_t* bytes, size_t size) {
    ArchivedFields in;
    if (!in.readAsWritten(bytes, size)) {
        in = ArchivedFields();
        if (!in.read(bytes, size)) return nullptr;
    }
    if ((in.found & kRequired) != kRequired) return nullptr;
    if (in.version != kArchiveVersion || !isKnownMediaType(in.type) || in.status < 0 || in.status > 4) return nullptr;
    if (in.has(kLat) != in.has(kLon)) return nullptr;

    auto message = withMediaType(static_cast<MediaType>(in.type));
    message->setMessageId(std::move(in.id));
    message->setConversationId(std::move(in.conv));
    message->setClientId(std::move(in.from));
    message->setContent(std::move(in.content));
    message->setSendTimestamp(in.sent);
    message->setDeliveredTimestamp(in.delivered);
    message->setStatus(static_cast<MessageStatus>(in.status));
    message->text_ = std::move(in.text);
    // Most messages have neither: nothing to move then.
    if (!in.attrs.empty()) message->attributes_ = std::move(in.attrs);
    if (!in.file.empty()) message->file_ = std::move(in.file);
    if (in.has(kLat)) message->location_ = std::make_pair(in.lat, in.lon);
    message->localFilePath_ = std::move(in.path);
    return message;
}

}  // namespace backend
