#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/image/Image.h"

// One row of the sample contact list. The details not set by the caller read as sample values,
// which are then kept.
class XHContact {
public:
    const std::optional<std::string>& contactName() const { return contactName_; }
    void setContactName(std::optional<std::string> name) { contactName_ = std::move(name); }

    const std::string& contactUserId();
    void setContactUserId(std::string v) { contactUserId_ = std::move(v); }
    const std::string& contactRegion();
    void setContactRegion(std::string v) { contactRegion_ = std::move(v); }
    const std::string& contactIntroduction();
    void setContactIntroduction(std::string v) { contactIntroduction_ = std::move(v); }
    const std::vector<ui::ImagePtr>& contactMyAlbums();
    void setContactMyAlbums(std::vector<ui::ImagePtr> v) { contactMyAlbums_ = std::move(v); }

    // A contact describes itself by its name.
    std::string description() const { return contactName_.value_or(""); }

    // The bundle pictures of the sample album, in order.
    static const std::vector<std::string>& sampleAlbumImageNames();

private:
    std::optional<std::string> contactName_;
    std::optional<std::string> contactUserId_;
    std::optional<std::string> contactRegion_;
    std::optional<std::string> contactIntroduction_;
    std::optional<std::vector<ui::ImagePtr>> contactMyAlbums_;
};

using XHContactPtr = std::shared_ptr<XHContact>;
