/*
 * Holds the input for a new channel as plain members until the access layer reads it. It has no
 * backend base class and checks nothing, so the caller keeps theme type and custom picture in
 * step.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {
// Only a shared_ptr to the image is kept, so the full type is not needed here.
class Image;
}

// A new channel on its way from the composer to the access layer; never stored.
class TQChannelObject {
public:
    const std::string& channelName() const { return channelName_; }
    void setChannelName(std::string v) { channelName_ = std::move(v); }
    // Shares the appearance codes of posts: 0 normal, 1 shapeshifted.
    int64_t isSpecial() const { return isSpecial_; }
    void setIsSpecial(int64_t v) { isSpecial_ = v; }
    int64_t channelContentSum() const { return channelContentSum_; }
    void setChannelContentSum(int64_t v) { channelContentSum_ = v; }
    // 0 own picture, n >= 1 theme image n.
    int64_t channelThemeType() const { return channelThemeType_; }
    void setChannelThemeType(int64_t v) { channelThemeType_ = v; }
    const std::shared_ptr<const ui::Image>& channelCustomImage() const { return channelCustomImage_; }
    // Needed when the theme type is 0; with type 2, say, theme image 2 stands for the channel
    // instead.
    void setChannelCustomImage(std::shared_ptr<const ui::Image> v) { channelCustomImage_ = std::move(v); }

    // Declared; never set or read.
    const std::optional<std::string>& createrName() const { return createrName_; }
    void setCreaterName(std::optional<std::string> v) { createrName_ = std::move(v); }
    const std::optional<std::string>& channelCustonImageUrlString() const { return channelCustonImageUrlString_; }
    void setChannelCustonImageUrlString(std::optional<std::string> v) { channelCustonImageUrlString_ = std::move(v); }

private:
    std::string channelName_;
    int64_t isSpecial_ = 0;
    int64_t channelContentSum_ = 0;
    // Starts at 0, "own picture", while channelCustomImage_ starts null, so a new object is only
    // consistent once one of them is set.
    int64_t channelThemeType_ = 0;
    std::shared_ptr<const ui::Image> channelCustomImage_;
    std::optional<std::string> createrName_;
    std::optional<std::string> channelCustonImageUrlString_;
};
