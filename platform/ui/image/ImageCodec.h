#pragma once

#include <optional>
#include <vector>

#include "platform/ui/image/Image.h"

namespace ui {

// Decoding and encoding of PNG, JPEG and GIF bytes to and from Image bitmaps.
class ImageCodec {
public:
    static ImagePtr decode(const fnd::Data& bytes, double scale);
    // A frame's delay as the GIF stores it, in hundredths of a second; none when the frame
    // has no graphic control block.
    using GifFrameDelay = std::optional<int>;
    // A GIF with the stored delay of each frame (`delays` gets one entry per frame).
    static ImagePtr decodeGIFFrames(const fnd::Data& bytes, double scale, std::vector<GifFrameDelay>* delays);
    static std::optional<fnd::Data> encodePNG(const Image& image);
    static std::optional<fnd::Data> encodeJPEG(const Image& image, double quality);

private:
    static ImagePtr decodePNG(const fnd::Data& bytes, double scale);
    static ImagePtr decodeJPEG(const fnd::Data& bytes, double scale);
    static ImagePtr decodeGIF(const fnd::Data& bytes, double scale);
};

}  // namespace ui
