#pragma once

#include <memory>
#include <vector>

#include "app/spare/XHAlbum.h"
#include "app/spare/XHContact.h"
#include "platform/foundation/Value.h"

// Fixed sample data for demonstration screens. A menu is a list of sections, a section a list
// of rows, a row a dictionary with "title" and, where a picture belongs to it, "image". Every
// getter builds new lists, so changing one answer never changes the next.
class XHStoreManager {
public:
    using Menu = std::vector<std::vector<fnd::Dictionary>>;
    using ContactSections = std::vector<std::vector<XHContactPtr>>;

    static std::shared_ptr<XHStoreManager> shareStoreManager();

    Menu getDiscoverConfigureArray() const;
    ContactSections getContactConfigureArray() const;
    std::vector<XHAlbumPtr> getAlbumConfigureArray() const;
    Menu getProfileConfigureArray() const;
    std::vector<std::string> getLocationServiceArray() const;
    Menu getSettingConfigureArray() const;

    // The row key that holds the account number in the profile menu's first row.
    static constexpr const char* kAccountKey = "account";
};
