/*
 * Holds what one tab displays and tells a single listener, after the new value is stored, whenever
 * a setter other than the one for the tag is called.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class Image;

// A controller's entry in the tab bar.
class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, std::shared_ptr<const Image> image, std::shared_ptr<const Image> selectedImage = nullptr)
        : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); changed(); }
    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> i) { image_ = std::move(i); changed(); }
    const std::shared_ptr<const Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<const Image> i) { selectedImage_ = std::move(i); changed(); }
    // The badge text ("3"); none hides the badge.
    const std::optional<std::string>& badgeValue() const { return badge_; }
    // An empty string still counts as a badge, since TabBarButton tests only whether a value is
    // there; pass std::nullopt to remove it.
    void setBadgeValue(std::optional<std::string> b) { badge_ = std::move(b); changed(); }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; changed(); }

    // There is one slot, so a second call replaces the earlier listener. It runs inside the
    // setter, also when the value set equals the old one.
    void setOnChange(std::function<void()> fn) { onChange_ = std::move(fn); }

private:
    void changed() {
        if (onChange_) onChange_();
    }
    std::string title_;
    std::shared_ptr<const Image> image_;
    std::shared_ptr<const Image> selectedImage_;
    std::optional<std::string> badge_;
    int tag_ = 0;
    bool enabled_ = true;
    std::function<void()> onChange_;
};

}  // namespace ui
