#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace ui {
class Image;
}

class TQChannel;

// A new activity on its way from the composer to the access layer; never stored.
class TQActivityObject {
public:
    // Read by the access layer.
    const std::string& activityContent() const { return activityContent_; }
    void setActivityContent(std::string v) { activityContent_ = std::move(v); }
    int64_t imageType() const { return imageType_; }
    void setImageType(int64_t v) { imageType_ = v; }
    const std::shared_ptr<const ui::Image>& activityPhoto() const { return activityPhoto_; }
    void setActivityPhoto(std::shared_ptr<const ui::Image> v) { activityPhoto_ = std::move(v); }
    int64_t specialType() const { return specialType_; }
    void setSpecialType(int64_t v) { specialType_ = v; }
    const std::shared_ptr<TQChannel>& toChannel() const { return toChannel_; }
    void setToChannel(std::shared_ptr<TQChannel> v) { toChannel_ = std::move(v); }

    // Declared for the composer; nothing sets or reads them.
    std::optional<std::string> activityNickname;
    int64_t activityGender = 0;
    std::optional<std::string> activityTitle;
    std::optional<std::string> activityLocation;
    std::optional<std::string> activityAvatarUrl;
    bool isDel = false;
    std::optional<fnd::Date> activityTimestamp;
    std::optional<std::string> activityPhotoUrlString;
    fnd::Array activityLikes;
    fnd::Array activityComments;
    int64_t activityCommentsNum = 0;
    int64_t activityLikesNum = 0;
    int64_t activityHotNum = 0;
    int64_t activityCardNo = 0;
    std::optional<std::string> activityCardNumber;
    std::optional<std::string> activityCardAvatarFileName;
    std::optional<std::string> activityCardName;

private:
    std::string activityContent_;
    int64_t imageType_ = 0;
    std::shared_ptr<const ui::Image> activityPhoto_;
    int64_t specialType_ = 0;
    std::shared_ptr<TQChannel> toChannel_;
};
