/*
 * Carries one feed post as plain data with no behaviour; holders of the same XHAlbumPtr share one
 * mutable instance, so a change shows for all of them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

// One post of the sample album feed.
struct XHAlbum {
    std::string userName;
    std::string profileAvatorUrlString;
    std::string albumShareContent;
    std::vector<std::string> albumSharePhotos;
    fnd::Array albumShareComments;
    fnd::Array albumShareLikes;
    fnd::Date timestamp;
};

using XHAlbumPtr = std::shared_ptr<XHAlbum>;
