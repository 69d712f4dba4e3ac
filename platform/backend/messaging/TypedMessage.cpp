/*
 * Turns typed messages into content JSON and back, and downloads attached files. Incoming text
 * passes parseObject(), which bounds its size and depth, then decodeTyped(), which picks the class
 * by "_qztype" and copies the members whose JSON kind fits. A failure in either gives null, which
 * messageFromContent() turns into a plain ImMessage. encodeContent() builds its text from the
 * typed fields and only returns it, so content() keeps its old value until setContent() is called.
 */
#include "platform/backend/messaging/TypedMessage.h"

#include <vector>

#include "platform/backend/messaging/AudioMessage.h"
#include "platform/backend/messaging/ImageMessage.h"
#include "platform/backend/messaging/JsonLimits.h"
#include "platform/backend/messaging/LocationMessage.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/protocol/JsonParser.h"
#include "platform/foundation/UrlSession.h"

namespace backend {

namespace {

using Json = nlohmann::ordered_json;

// Content from peers is bounded before it is turned into values, so a hostile message
// costs little: larger or deeper content is treated as a plain message.
constexpr size_t kMaxContentBytes = 64 * 1024;
std::optional<Json> parseObject(const std::string& text) {
    // Checked before parsing, so an oversized text costs no parse; exactly 65536 bytes still pass.
    if (text.size() > kMaxContentBytes) return std::nullopt;
    auto parsed = parseJson(text, JsonParseLimits{json_limits::kMaxDepth, limits::kMaxObjectKeys, 0});
    if (!parsed.ok() || !parsed.value.is_object() || !json_limits::withinDepth(parsed.value)) return std::nullopt;
    return std::move(parsed.value);
}

std::optional<int64_t> integerOf(const Json& j) {
    // is_number_integer() is also true for unsigned numbers, so those are checked first.
    if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        // Larger values would wrap negative in the cast and could pass for a kind:
        // 18446744073709551615 would become -1, which is Text.
        if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
        return std::nullopt;
    }
    if (j.is_number_integer()) return j.get<int64_t>();
    return std::nullopt;
}

// Fills the typed fields from a content object; false when "_qztype" is not a known kind.
std::shared_ptr<TypedMessage> decodeTyped(const Json& json) {
    auto type = json.find("_qztype");
    if (type == json.end()) return nullptr;
    auto kind = integerOf(*type);
    // The range is checked on the full 64-bit value, before the cast to the int8_t enum: 255 would
    // otherwise narrow to -1 and become Text.
    if (!kind || !isKnownMediaType(*kind)) return nullptr;
    auto message = TypedMessage::withMediaType(static_cast<MediaType>(*kind));
    // From here on, a member of the wrong JSON kind is skipped and its field stays empty; the
    // message is still typed.
    if (auto it = json.find("_qztext"); it != json.end() && it->is_string()) message->setText(it->get<std::string>());
    if (auto it = json.find("_qzattrs"); it != json.end() && it->is_object()) {
        message->setAttributes(fnd::Value::fromJson(*it).asDictionary());
    }
    if (auto it = json.find("_qzfile"); it != json.end() && it->is_object()) {
        message->setFile(fnd::Value::fromJson(*it).asDictionary());
    }
    if (auto it = json.find("_qzloc"); it != json.end() && it->is_object()) {
        auto lat = it->find("latitude");
        auto lon = it->find("longitude");
        // Both coordinates must be numbers, or no location is set, since get<double>() throws on
        // other kinds. Integers count: latitude 10 with longitude 20.5 gives (10.0, 20.5).
        if (lat != it->end() && lon != it->end() && lat->is_number() && lon->is_number()) {
            message->setLocation(lat->get<double>(), lon->get<double>());
        }
    }
    return message;
}

}  // namespace

// Relies on the MediaType values running without gaps from Text (-1) to File (-6); a kind added
// outside that range is rejected here, by decodeTyped() and by unarchive(), until the bounds
// change.
bool isKnownMediaType(int64_t value) { return value <= -1 && value >= -6; }

std::shared_ptr<TypedMessage> TypedMessage::withMediaType(MediaType type) {
    switch (type) {
        case MediaType::Text: return std::make_shared<TextMessage>();
        case MediaType::Image: return std::make_shared<ImageMessage>();
        case MediaType::Audio: return std::make_shared<AudioMessage>();
        case MediaType::Location: return std::make_shared<LocationMessage>();
        default: return std::make_shared<TypedMessage>(type);
    }
}

std::shared_ptr<TypedMessage> TypedMessage::fromContent(const std::string& content) {
    auto json = parseObject(content);
    if (!json) return nullptr;
    auto message = decodeTyped(*json);
    // Keeps the received text itself rather than a re-encoding, so members that decodeTyped()
    // doesn't read survive in content().
    if (message) message->setContent(content);
    return message;
}

std::shared_ptr<ImMessage> TypedMessage::messageFromContent(const std::string& content) {
    if (auto typed = fromContent(content)) return typed;
    auto plain = std::make_shared<ImMessage>();
    plain->setContent(content);
    return plain;
}

std::string TypedMessage::encodeContent() const {
    Json json = Json::object();
    json["_qztype"] = static_cast<int>(mediaType_);
    if (!text_.empty()) json["_qztext"] = text_;
    if (!attributes_.empty()) json["_qzattrs"] = fnd::Value(attributes_).toJson();
    if (!file_.empty()) json["_qzfile"] = fnd::Value(file_).toJson();
    if (location_) json["_qzloc"] = Json{{"latitude", location_->first}, {"longitude", location_->second}};
    // By default dump() throws on invalid UTF-8; the replace handler writes U+FFFD for the bad
    // bytes instead.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string TypedMessage::fileUrl() const { return file_["url"].asString(); }
std::string TypedMessage::fileObjectId() const { return file_["objId"].asString(); }
const fnd::Dictionary& TypedMessage::fileMetaData() const { return file_["metaData"].asDictionary(); }
double TypedMessage::duration() const { return fileMetaData()["duration"].asDouble(); }

std::pair<std::optional<fnd::Data>, fnd::MaybeError> TypedMessage::fileData() const {
    std::string url = fileUrl();
    // Only the URL in file_ counts: a message holding just a local path ends here, with no request
    // made.
    if (url.empty()) return {std::nullopt, fnd::Error(fnd::url_error::kBadUrl, fnd::kUrlErrorDomain, "message has no file")};
    fnd::UrlRequest request;
    request.url = url;
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
    if (error) return {std::nullopt, error};
    // Only 200 to 299 give data; a missing response is reported as status 0.
    if (!response || response->status < 200 || response->status >= 300) {
        return {std::nullopt, fnd::Error(fnd::url_error::kBadResponse, fnd::kUrlErrorDomain,
                                         "file download failed with status " + std::to_string(response ? response->status : 0))};
    }
    return {std::move(response->body), std::nullopt};
}

}  // namespace backend
