#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/backend/messaging/ImMessage.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace backend {

// Kinds of typed message ("_qztype").
enum class MediaType : int8_t { Text = -1, Image = -2, Audio = -3, Video = -4, Location = -5, File = -6 };

// A message whose content is the JSON object {"_qztype", "_qztext", "_qzattrs", "_qzfile", "_qzloc"}.
// Kinds: TextMessage, ImageMessage, AudioMessage, LocationMessage; video and file messages
// from peers come back as a TypedMessage of that media type.
class TypedMessage : public ImMessage {
public:
    explicit TypedMessage(MediaType type) : mediaType_(type) {}
    std::string className() const override { return "TypedMessage"; }

    // A message of the kind's own class for a media type.
    static std::shared_ptr<TypedMessage> withMediaType(MediaType type);

    // The typed message of a content text, or nothing when the content is not a JSON object
    // with a valid "_qztype" (a plain message). Never throws, whatever the bytes.
    static std::shared_ptr<TypedMessage> fromContent(const std::string& content);
    // The typed message of a content text, else a plain message with that content.
    static std::shared_ptr<ImMessage> messageFromContent(const std::string& content);

    // The content JSON of the typed fields; absent members are left out.
    std::string encodeContent() const;

    MediaType mediaType() const { return mediaType_; }
    const std::string& text() const { return text_; }
    void setText(std::string v) { text_ = std::move(v); }
    const fnd::Dictionary& attributes() const { return attributes_; }
    void setAttributes(fnd::Dictionary v) { attributes_ = std::move(v); }
    // "_qzfile": "url", "objId", "metaData" (and "name", "size" for other files).
    const fnd::Dictionary& file() const { return file_; }
    void setFile(fnd::Dictionary v) { file_ = std::move(v); }
    // "_qzloc" when set.
    bool hasLocation() const { return location_.has_value(); }
    void setLocation(double latitude, double longitude) { location_ = {latitude, longitude}; }
    void clearLocation() { location_.reset(); }

    // The file this device sent the message from (this device only; never sent to peers).
    const std::string& localFilePath() const { return localFilePath_; }
    void setLocalFilePath(std::string v) { localFilePath_ = std::move(v); }

    // Readers over the file and location dictionaries (0 / empty when absent).
    std::string fileUrl() const;
    std::string fileObjectId() const;
    const fnd::Dictionary& fileMetaData() const;
    double duration() const;  // audio and video, seconds
    double latitude() const { return location_ ? location_->first : 0; }
    double longitude() const { return location_ ? location_->second : 0; }

    // Blocking download of the attached file by its URL.
    std::pair<std::optional<fnd::Data>, fnd::MaybeError> fileData() const;

    // The whole message (envelope, raw content, typed fields, local path) as bytes for the
    // device's own store, and back; unreadable bytes give nothing.
    fnd::Data archive() const;
    static std::shared_ptr<TypedMessage> unarchive(const fnd::Data& bytes) { return unarchive(bytes.data(), bytes.size()); }
    // The same, from bytes held elsewhere (a row of the store, read in place).
    static std::shared_ptr<TypedMessage> unarchive(const uint8_t* bytes, size_t size);

private:
    MediaType mediaType_;
    std::string text_;
    fnd::Dictionary attributes_;
    fnd::Dictionary file_;
    std::optional<std::pair<double, double>> location_;
    std::string localFilePath_;
};

using TypedMessagePtr = std::shared_ptr<TypedMessage>;

// True for the six known kinds.
bool isKnownMediaType(int64_t value);

}  // namespace backend
