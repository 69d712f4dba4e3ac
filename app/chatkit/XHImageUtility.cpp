#include "app/chatkit/XHImageUtility.h"

#include "platform/foundation/Paths.h"

// The platform's pictures are bitmaps once made; decoding is the making.
ui::ImagePtr XHImageUtility::decode(const ui::ImagePtr& image) { return image ? image->decoded() : nullptr; }

ui::ImagePtr XHImageUtility::fastImageWithData(const fnd::Data& data) {
    if (data.empty()) return nullptr;
    return decode(ui::Image::fromData(data));
}

ui::ImagePtr XHImageUtility::fastImageWithContentsOfFile(const std::string& path) {
    auto bytes = fnd::paths::readFile(path);
    return bytes ? fastImageWithData(*bytes) : nullptr;
}
