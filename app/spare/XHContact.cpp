/*
 * Fills in sample details for a contact the first time each one is read, and returns the kept
 * value from then on.
 */
#include "app/spare/XHContact.h"

#include "app/spare/XHSampleValues.h"

const std::vector<std::string>& XHContact::sampleAlbumImageNames() {
    static const std::vector<std::string> names = {"bottleButtonFish", "avator", "MeIcon"};
    return names;
}

const std::string& XHContact::contactUserId() {
    // Only an unset optional gets the sample; an empty string set by the caller is kept.
    if (!contactUserId_) contactUserId_ = xh_sample::kPhoneNumber;
    return *contactUserId_;
}

const std::string& XHContact::contactRegion() {
    if (!contactRegion_) contactRegion_ = xh_sample::kRegion;
    return *contactRegion_;
}

const std::string& XHContact::contactIntroduction() {
    if (!contactIntroduction_) contactIntroduction_ = xh_sample::kIntroduction;
    return *contactIntroduction_;
}

const std::vector<ui::ImagePtr>& XHContact::contactMyAlbums() {
    // A caller's empty list also counts as set, so it doesn't bring in the sample pictures.
    if (!contactMyAlbums_) {
        std::vector<ui::ImagePtr> images;
        for (const auto& name : sampleAlbumImageNames()) images.push_back(ui::Image::named(name));
        contactMyAlbums_ = std::move(images);
    }
    return *contactMyAlbums_;
}
