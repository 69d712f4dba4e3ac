/*
 * Builds chat records for each kind of content and moves them in and out of a keyed archive. The
 * init factories share one helper that sets type, sender and time, then add the content of their
 * own kind; copy() sends a record back through the factory its type selects. archivedData() and
 * fromArchivedData() register the class and hand over to the archive, which works through encode()
 * and decode(). Those two must use the same keys and value shapes, because only the key ties a
 * stored value to its field.
 */
#include "app/chatkit/XHMessage.h"

#include <mutex>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

// Common start of the factories. Fields not set here or by the factory keep their zero, false or
// empty defaults, so the new record has side 0, status 0 and counts as unread.
std::shared_ptr<XHMessage> made(int64_t type, std::string sender, std::optional<fnd::Date> timestamp) {
    auto m = std::make_shared<XHMessage>();
    m->setSender(std::move(sender));
    m->setTimestamp(timestamp);
    m->setMessageMediaType(type);
    return m;
}

// An empty text leaves no key behind, so an archive does not tell an empty text from one that was
// not set.
void encodeText(fnd::KeyedArchiver& a, const char* key, const std::string& v) {
    if (!v.empty()) a.encodeString(key, v);
}

// Stores a picture as PNG bytes with its scale beside them, so that decodeImage can give it back
// at the same size in points. A picture that yields no PNG data is left out without an error.
void encodeImage(fnd::KeyedArchiver& a, const char* key, const ui::ImagePtr& image) {
    if (!image) return;
    if (auto png = image->pngData()) {
        fnd::Dictionary d{{"png", fnd::Value(*png)}, {"scale", fnd::Value(image->scale())}};
        a.encodeValue(key, fnd::Value(std::move(d)));
    }
}

// Rebuilds what encodeImage stored, or gives null when the entry is no dictionary. A scale must
// lie above 0 and at most at 4: a stored 3 stays 3, while 0 or 5 becomes 1.
ui::ImagePtr decodeImage(const fnd::KeyedUnarchiver& u, const char* key) {
    const fnd::Value& v = u.decodeValue(key);
    if (!v.isDictionary()) return nullptr;
    double scale = v["scale"].asDouble();
    return ui::Image::fromData(v["png"].asData(), scale > 0 && scale <= 4 ? scale : 1);
}

}  // namespace

std::shared_ptr<XHMessage> XHMessage::initWithText(std::string text, std::string sender,
                                                   std::optional<fnd::Date> timestamp) {
    auto m = made(XHMessageMediaTypeText, std::move(sender), timestamp);
    m->setText(std::move(text));
    return m;
}

std::shared_ptr<XHMessage> XHMessage::initWithPhoto(ui::ImagePtr photo, std::string thumbnailUrl,
                                                    std::string originPhotoUrl, std::string sender,
                                                    std::optional<fnd::Date> timestamp) {
    auto m = made(XHMessageMediaTypePhoto, std::move(sender), timestamp);
    m->setPhoto(std::move(photo));
    m->setThumbnailUrl(std::move(thumbnailUrl));
    m->setOriginPhotoUrl(std::move(originPhotoUrl));
    return m;
}

std::shared_ptr<XHMessage> XHMessage::initWithVideoConverPhoto(ui::ImagePtr videoConverPhoto, std::string videoPath,
                                                               std::string videoUrl, std::string sender,
                                                               std::optional<fnd::Date> timestamp) {
    auto m = made(XHMessageMediaTypeVideo, std::move(sender), timestamp);
    m->setVideoConverPhoto(std::move(videoConverPhoto));
    m->setVideoPath(std::move(videoPath));
    m->setVideoUrl(std::move(videoUrl));
    return m;
}

std::shared_ptr<XHMessage> XHMessage::initWithVoicePath(std::string voicePath, std::string voiceUrl,
                                                        std::string voiceDuration, std::string sender,
                                                        std::optional<fnd::Date> timestamp) {
    // The last argument marks the record as read; pass false through the longer form for a voice
    // that still needs its unread dot.
    return initWithVoicePath(std::move(voicePath), std::move(voiceUrl), std::move(voiceDuration), std::move(sender),
                             timestamp, true);
}

std::shared_ptr<XHMessage> XHMessage::initWithVoicePath(std::string voicePath, std::string voiceUrl,
                                                        std::string voiceDuration, std::string sender,
                                                        std::optional<fnd::Date> timestamp, bool isRead) {
    auto m = made(XHMessageMediaTypeVoice, std::move(sender), timestamp);
    m->setVoicePath(std::move(voicePath));
    m->setVoiceUrl(std::move(voiceUrl));
    m->setVoiceDuration(std::move(voiceDuration));
    m->setIsRead(isRead);
    return m;
}

std::shared_ptr<XHMessage> XHMessage::initWithEmotionPath(std::string emotionPath, std::string sender,
                                                          std::optional<fnd::Date> timestamp) {
    auto m = made(XHMessageMediaTypeEmotion, std::move(sender), timestamp);
    m->setEmotionPath(std::move(emotionPath));
    return m;
}

std::shared_ptr<XHMessage> XHMessage::initWithLocalPositionPhoto(ui::ImagePtr localPositionPhoto,
                                                                 std::string geolocations,
                                                                 std::optional<media::Location> location,
                                                                 std::string sender,
                                                                 std::optional<fnd::Date> timestamp) {
    auto m = made(XHMessageMediaTypeLocalPosition, std::move(sender), timestamp);
    m->setLocalPositionPhoto(std::move(localPositionPhoto));
    m->setGeolocations(std::move(geolocations));
    m->setLocation(location);
    return m;
}

// Runs the content back through the matching factory, which is why the other fields start over.
// Pictures are shared pointers, so the copy shows the same image objects as its source.
std::shared_ptr<XHMessage> XHMessage::copy() const {
    switch (messageMediaType_) {
        case XHMessageMediaTypeText: return initWithText(text_, sender_, timestamp_);
        case XHMessageMediaTypePhoto:
            return initWithPhoto(photo_, thumbnailUrl_, originPhotoUrl_, sender_, timestamp_);
        case XHMessageMediaTypeVideo:
            return initWithVideoConverPhoto(videoConverPhoto_, videoPath_, videoUrl_, sender_, timestamp_);
        case XHMessageMediaTypeVoice:
            // This form sets isRead to true, so the copy of an unread voice record is a read one.
            return initWithVoicePath(voicePath_, voiceUrl_, voiceDuration_, sender_, timestamp_);
        case XHMessageMediaTypeEmotion: return initWithEmotionPath(emotionPath_, sender_, timestamp_);
        case XHMessageMediaTypeLocalPosition:
            return initWithLocalPositionPhoto(localPositionPhoto_, geolocations_, location_, sender_, timestamp_);
        default: return nullptr;
    }
}

void XHMessage::encode(fnd::KeyedArchiver& a) const {
    encodeText(a, "text", text_);
    encodeImage(a, "photo", photo_);
    encodeText(a, "thumbnailUrl", thumbnailUrl_);
    encodeText(a, "originPhotoUrl", originPhotoUrl_);
    encodeImage(a, "videoConverPhoto", videoConverPhoto_);
    encodeText(a, "videoPath", videoPath_);
    encodeText(a, "videoUrl", videoUrl_);
    encodeText(a, "voicePath", voicePath_);
    encodeText(a, "voiceUrl", voiceUrl_);
    encodeText(a, "voiceDuration", voiceDuration_);
    encodeText(a, "emotionPath", emotionPath_);
    encodeImage(a, "localPositionPhoto", localPositionPhoto_);
    encodeText(a, "geolocations", geolocations_);
    // Only these four values of the location are kept; a record without a location writes no
    // entry, and decode() then leaves the field alone.
    if (location_) {
        fnd::Dictionary d{{"latitude", location_->coordinate.latitude},
                          {"longitude", location_->coordinate.longitude},
                          {"horizontalAccuracy", location_->horizontalAccuracy},
                          {"timestamp", location_->timestamp}};
        a.encodeValue("location", fnd::Value(std::move(d)));
    }
    encodeImage(a, "avator", avator_);
    encodeText(a, "avatorUrl", avatorUrl_);
    encodeText(a, "sender", sender_);
    if (timestamp_) a.encodeValue("timestamp", fnd::Value(*timestamp_));
}

// Expects a newly made object: the media type, side and status are not touched, and location_ is
// assigned only when the archive holds one. Absent entries are no failure, since the result is
// true whatever was found.
bool XHMessage::decode(const fnd::KeyedUnarchiver& u) {
    text_ = u.decodeString("text");
    photo_ = decodeImage(u, "photo");
    thumbnailUrl_ = u.decodeString("thumbnailUrl");
    originPhotoUrl_ = u.decodeString("originPhotoUrl");
    videoConverPhoto_ = decodeImage(u, "videoConverPhoto");
    videoPath_ = u.decodeString("videoPath");
    videoUrl_ = u.decodeString("videoUrl");
    voicePath_ = u.decodeString("voicePath");
    voiceUrl_ = u.decodeString("voiceUrl");
    voiceDuration_ = u.decodeString("voiceDuration");
    emotionPath_ = u.decodeString("emotionPath");
    localPositionPhoto_ = decodeImage(u, "localPositionPhoto");
    geolocations_ = u.decodeString("geolocations");
    const fnd::Value& loc = u.decodeValue("location");
    if (loc.isDictionary()) {
        media::Location l;
        l.coordinate = {loc["latitude"].asDouble(), loc["longitude"].asDouble()};
        l.horizontalAccuracy = loc["horizontalAccuracy"].asDouble();
        l.timestamp = loc["timestamp"].asDouble();
        location_ = l;
    }
    avator_ = decodeImage(u, "avator");
    avatorUrl_ = u.decodeString("avatorUrl");
    sender_ = u.decodeString("sender");
    timestamp_ = u.decodeValue("timestamp").asDate();
    return true;
}

// May be called again and from several threads: call_once lets one caller register while others
// wait. The name must equal className(), as it ties archived records to the maker of an empty one
// to decode into.
void XHMessage::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!fnd::KeyedArchive::isRegistered("XHMessage"))
            fnd::KeyedArchive::registerClass("XHMessage", [] { return std::make_shared<XHMessage>(); });
    });
}

// The record must be owned by a shared_ptr, as shared_from_this() needs an owner. The const is
// cast away only to fit the object pointer type; encode() itself is const.
std::optional<fnd::Data> XHMessage::archivedData() const {
    registerArchiveClass();
    auto self = std::const_pointer_cast<XHMessage>(std::static_pointer_cast<const XHMessage>(shared_from_this()));
    return fnd::KeyedArchive::archive(fnd::Value(fnd::ObjectPtr(self)));
}

// Registers first, since a program may read an archive before it has written one. Bytes that do
// not unarchive give null, so check the result before use.
std::shared_ptr<XHMessage> XHMessage::fromArchivedData(const fnd::Data& bytes) {
    registerArchiveClass();
    auto root = fnd::KeyedArchive::unarchive(bytes);
    if (!root) return nullptr;
    return root->as<XHMessage>();
}
