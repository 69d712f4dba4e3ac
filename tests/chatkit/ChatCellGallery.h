#pragma once

#include <memory>
#include <vector>

#include "app/chatkit/XHMessage.h"

namespace chatkittest {

// A screenful of mixed messages as a chat shows them: texts on both sides (one with a link
// and a phone number, one shapeshifted, one a reveal request), voices, a photo, a location.
struct GalleryRow {
    XHMessagePtr message;
    bool timestamp;
};

std::vector<GalleryRow> chatGallery();

}  // namespace chatkittest
