/*
 * Turns the bytes of a picture, given directly or read from a local file, into a list of frames
 * with a matching list of optional GIF delays.
 */
#include "platform/ui/image/ImageSource.h"

#include <fstream>
#include <iterator>

#include "platform/ui/image/ImageCodec.h"

namespace ui {

std::shared_ptr<ImageSource> ImageSource::createWithData(const fnd::Data& bytes) {
    auto source = std::make_shared<ImageSource>();
    // GIF87a and GIF89a both start with these four bytes; only this branch fills in delays.
    bool gif = bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8';
    ImagePtr image = gif ? ImageCodec::decodeGIFFrames(bytes, 1, &source->delays_) : ImageCodec::decode(bytes, 1);
    if (!image) return nullptr;
    if (image->isAnimated())
        source->frames_ = image->frames();
    else
        source->frames_ = {image};
    // Keeps both lists equally long; frames of other formats get empty delays here.
    source->delays_.resize(source->frames_.size());
    return source;
}

std::shared_ptr<ImageSource> ImageSource::createWithURL(const std::string& url) {
    static const std::string kFileScheme = "file://";
    std::string path = url;
    if (path.compare(0, kFileScheme.size(), kFileScheme) == 0)
        path = path.substr(kFileScheme.size());
    else if (path.find("://") != std::string::npos)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    fnd::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return createWithData(bytes);
}

std::optional<ImageSource::GifProperties> ImageSource::gifPropertiesAtIndex(size_t index) const {
    if (index >= delays_.size() || !delays_[index]) return std::nullopt;
    int stored = *delays_[index];
    // A stored 1 reads as 0.1 clamped and 0.01 unclamped; a stored 7 reads as 0.07 in both.
    return GifProperties{stored <= 1 ? 0.1 : stored / 100.0, stored / 100.0};
}

}  // namespace ui
