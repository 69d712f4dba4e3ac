#pragma once

#include <optional>

#include "platform/ui/image/Image.h"

namespace ui {

// Decoding and encoding of PNG, JPEG and GIF bytes to and from Image bitmaps.
class ImageCodec {
public:
    static ImagePtr decode(const fnd::Data& bytes, double scale);
    static std::optional<fnd::Data> encodePNG(const Image& image);
    static std::optional<fnd::Data> encodeJPEG(const Image& image, double quality);

private:
    static ImagePtr decodePNG(const fnd::Data& bytes, double scale);
    static ImagePtr decodeJPEG(const fnd::Data& bytes, double scale);
    static ImagePtr decodeGIF(const fnd::Data& bytes, double scale);
};

}  // namespace ui
