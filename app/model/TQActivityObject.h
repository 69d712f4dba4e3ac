/*
 * Carries the values of one new post as plain members, with no tie to the backend: nothing here
 * builds, fills or saves a record. The composing side fills it through the setters, and the access
 * layer then reads the text, image choice, appearance and target channel back out. Setters store
 * what they get without checking it, so a rule that spans two members, such as image type and
 * photo, rests with the caller. Image and channel sit behind shared pointers, so copies of the
 * object refer to the same ones.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace ui {
// A declaration is enough for the shared_ptr below, so this header needs no UI include.
class Image;
}

// Code that calls methods on the result of toChannel() has to include TQChannel.h itself.
class TQChannel;

// A new activity on its way from the composer to the access layer; never stored.
class TQActivityObject {
public:
    // Read by the access layer.
    const std::string& activityContent() const { return activityContent_; }
    // Taken by value and moved, so passing a temporary costs no copy. Text that was never set
    // reads as an empty string, not as absent.
    void setActivityContent(std::string v) { activityContent_ = std::move(v); }
    int64_t imageType() const { return imageType_; }
    // Uses the codes of TQActivity's imageType: 0 is the author's own photo, and 3 would pick
    // theme image 3.
    void setImageType(int64_t v) { imageType_ = v; }
    const std::shared_ptr<const ui::Image>& activityPhoto() const { return activityPhoto_; }
    // Goes with imageType 0. The pointee is const, so the picture cannot be altered through this
    // object.
    void setActivityPhoto(std::shared_ptr<const ui::Image> v) { activityPhoto_ = std::move(v); }
    int64_t specialType() const { return specialType_; }
    // Expects kSpecialNormal (0) or kSpecialShapeshifted (1); kFilterAll (2) is a query code, not
    // an appearance.
    void setSpecialType(int64_t v) { specialType_ = v; }
    const std::shared_ptr<TQChannel>& toChannel() const { return toChannel_; }
    void setToChannel(std::shared_ptr<TQChannel> v) { toChannel_ = std::move(v); }

    // Declared for the composer; nothing sets or reads them.
    const std::optional<std::string>& activityNickname() const { return activityNickname_; }
    void setActivityNickname(std::optional<std::string> v) { activityNickname_ = std::move(v); }
    int64_t activityGender() const { return activityGender_; }
    void setActivityGender(int64_t v) { activityGender_ = v; }
    const std::optional<std::string>& activityTitle() const { return activityTitle_; }
    void setActivityTitle(std::optional<std::string> v) { activityTitle_ = std::move(v); }
    const std::optional<std::string>& activityLocation() const { return activityLocation_; }
    void setActivityLocation(std::optional<std::string> v) { activityLocation_ = std::move(v); }
    const std::optional<std::string>& activityAvatarUrl() const { return activityAvatarUrl_; }
    void setActivityAvatarUrl(std::optional<std::string> v) { activityAvatarUrl_ = std::move(v); }
    bool isDel() const { return isDel_; }
    void setIsDel(bool v) { isDel_ = v; }
    // The date is held by value inside the optional, so unlike the image it needs the full type
    // from Value.h.
    const std::optional<fnd::Date>& activityTimestamp() const { return activityTimestamp_; }
    void setActivityTimestamp(std::optional<fnd::Date> v) { activityTimestamp_ = std::move(v); }
    const std::optional<std::string>& activityPhotoUrlString() const { return activityPhotoUrlString_; }
    void setActivityPhotoUrlString(std::optional<std::string> v) { activityPhotoUrlString_ = std::move(v); }
    const fnd::Array& activityLikes() const { return activityLikes_; }
    void setActivityLikes(fnd::Array v) { activityLikes_ = std::move(v); }
    const fnd::Array& activityComments() const { return activityComments_; }
    void setActivityComments(fnd::Array v) { activityComments_ = std::move(v); }
    int64_t activityCommentsNum() const { return activityCommentsNum_; }
    void setActivityCommentsNum(int64_t v) { activityCommentsNum_ = v; }
    int64_t activityLikesNum() const { return activityLikesNum_; }
    void setActivityLikesNum(int64_t v) { activityLikesNum_ = v; }
    int64_t activityHotNum() const { return activityHotNum_; }
    void setActivityHotNum(int64_t v) { activityHotNum_ = v; }
    int64_t activityCardNo() const { return activityCardNo_; }
    void setActivityCardNo(int64_t v) { activityCardNo_ = v; }
    const std::optional<std::string>& activityCardNumber() const { return activityCardNumber_; }
    void setActivityCardNumber(std::optional<std::string> v) { activityCardNumber_ = std::move(v); }
    const std::optional<std::string>& activityCardAvatarFileName() const { return activityCardAvatarFileName_; }
    void setActivityCardAvatarFileName(std::optional<std::string> v) { activityCardAvatarFileName_ = std::move(v); }
    const std::optional<std::string>& activityCardName() const { return activityCardName_; }
    void setActivityCardName(std::optional<std::string> v) { activityCardName_ = std::move(v); }

private:
    std::string activityContent_;
    // A fresh object already says "own photo" (0) while activityPhoto_ is still null, so the two
    // have to be set together.
    int64_t imageType_ = 0;
    std::shared_ptr<const ui::Image> activityPhoto_;
    int64_t specialType_ = 0;
    std::shared_ptr<TQChannel> toChannel_;
    std::optional<std::string> activityNickname_;
    int64_t activityGender_ = 0;
    std::optional<std::string> activityTitle_;
    std::optional<std::string> activityLocation_;
    std::optional<std::string> activityAvatarUrl_;
    // A bool here, whereas isDel on TQActivity is an integer field.
    bool isDel_ = false;
    std::optional<fnd::Date> activityTimestamp_;
    std::optional<std::string> activityPhotoUrlString_;
    fnd::Array activityLikes_;
    fnd::Array activityComments_;
    int64_t activityCommentsNum_ = 0;
    int64_t activityLikesNum_ = 0;
    int64_t activityHotNum_ = 0;
    int64_t activityCardNo_ = 0;
    std::optional<std::string> activityCardNumber_;
    std::optional<std::string> activityCardAvatarFileName_;
    std::optional<std::string> activityCardName_;
};
