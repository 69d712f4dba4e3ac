#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/chatkit/XHMessageTypes.h"
#include "platform/backend/messaging/TypedMessage.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/media/location/Location.h"
#include "platform/ui/image/Image.h"

#define XH_FIELD(Type, name, setter)                    \
public:                                                 \
    const Type& name() const { return name##_; }        \
    void setter(Type v) { name##_ = std::move(v); }     \
                                                        \
private:                                                \
    Type name##_{};

// One chat message as the kit shows it: what is drawn, on which side, by whom, when, how far
// sending has come, plus the fields this application adds (gender, shapeshift, headwear,
// attributes and the typed message it came from). Empty strings stand for absent texts.
class XHMessage : public fnd::Object, public fnd::Archivable {
public:
    XHMessage() = default;

    static std::shared_ptr<XHMessage> initWithText(std::string text, std::string sender,
                                                   std::optional<fnd::Date> timestamp);
    static std::shared_ptr<XHMessage> initWithPhoto(ui::ImagePtr photo, std::string thumbnailUrl,
                                                    std::string originPhotoUrl, std::string sender,
                                                    std::optional<fnd::Date> timestamp);
    static std::shared_ptr<XHMessage> initWithVideoConverPhoto(ui::ImagePtr videoConverPhoto, std::string videoPath,
                                                               std::string videoUrl, std::string sender,
                                                               std::optional<fnd::Date> timestamp);
    // A voice record made this way is read.
    static std::shared_ptr<XHMessage> initWithVoicePath(std::string voicePath, std::string voiceUrl,
                                                        std::string voiceDuration, std::string sender,
                                                        std::optional<fnd::Date> timestamp);
    static std::shared_ptr<XHMessage> initWithVoicePath(std::string voicePath, std::string voiceUrl,
                                                        std::string voiceDuration, std::string sender,
                                                        std::optional<fnd::Date> timestamp, bool isRead);
    static std::shared_ptr<XHMessage> initWithEmotionPath(std::string emotionPath, std::string sender,
                                                          std::optional<fnd::Date> timestamp);
    static std::shared_ptr<XHMessage> initWithLocalPositionPhoto(ui::ImagePtr localPositionPhoto,
                                                                 std::string geolocations,
                                                                 std::optional<media::Location> location,
                                                                 std::string sender,
                                                                 std::optional<fnd::Date> timestamp);

    // A fresh record of the same media type with that type's content, sender and time; all
    // else (side, status, avatar, gender, flags, headwear, attributes) starts over. Nothing
    // for a media type outside 0..5.
    std::shared_ptr<XHMessage> copy() const;

    // The keyed archive keeps the 18 content fields only (not type, side, status or the
    // application's fields), so a decoded record is a text record on side 0 with status 0.
    std::optional<fnd::Data> archivedData() const;
    static std::shared_ptr<XHMessage> fromArchivedData(const fnd::Data& bytes);

    std::string className() const override { return "XHMessage"; }
    void encode(fnd::KeyedArchiver& archiver) const override;
    bool decode(const fnd::KeyedUnarchiver& unarchiver) override;
    static void registerArchiveClass();

    bool hasAttribute(const std::string& key) const { return attribute_ && attribute_->contains(key); }

    XH_FIELD(std::string, text, setText)
    XH_FIELD(bool, hasChoosed, setHasChoosed)
    XH_FIELD(bool, choosedResult, setChoosedResult)
    XH_FIELD(std::optional<fnd::Dictionary>, attribute, setAttribute)
    XH_FIELD(backend::TypedMessagePtr, orginMessage, setOrginMessage)
    XH_FIELD(bool, isSpecial, setIsSpecial)
    XH_FIELD(ui::ImagePtr, photo, setPhoto)
    XH_FIELD(std::string, thumbnailUrl, setThumbnailUrl)
    XH_FIELD(std::string, originPhotoUrl, setOriginPhotoUrl)
    XH_FIELD(ui::ImagePtr, videoConverPhoto, setVideoConverPhoto)
    XH_FIELD(std::string, videoPath, setVideoPath)
    XH_FIELD(std::string, videoUrl, setVideoUrl)
    XH_FIELD(std::string, voicePath, setVoicePath)
    XH_FIELD(std::string, voiceUrl, setVoiceUrl)
    XH_FIELD(std::string, voiceDuration, setVoiceDuration)
    XH_FIELD(std::string, emotionPath, setEmotionPath)
    XH_FIELD(ui::ImagePtr, localPositionPhoto, setLocalPositionPhoto)
    XH_FIELD(std::string, geolocations, setGeolocations)
    XH_FIELD(std::optional<media::Location>, location, setLocation)
    XH_FIELD(ui::ImagePtr, avator, setAvator)
    XH_FIELD(std::string, avatorUrl, setAvatorUrl)
    XH_FIELD(std::string, sender, setSender)
    XH_FIELD(std::optional<fnd::Date>, timestamp, setTimestamp)
    XH_FIELD(int64_t, messageMediaType, setMessageMediaType)
    XH_FIELD(int64_t, bubbleMessageType, setBubbleMessageType)
    XH_FIELD(bool, isRead, setIsRead)
    XH_FIELD(int64_t, status, setStatus)
    XH_FIELD(std::string, avatarTag, setAvatarTag)
    XH_FIELD(std::string, avatarTagEndDate, setAvatarTagEndDate)
    XH_FIELD(int64_t, gender, setGender)
};

#undef XH_FIELD

using XHMessagePtr = std::shared_ptr<XHMessage>;
