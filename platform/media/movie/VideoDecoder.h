#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/ui/image/Image.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace media {

class MemoryInput;

struct VideoFrame {
    ui::ImagePtr image;
    double time = 0;  // seconds from the start
};

// Decodes the pictures of a movie file (MP4/MOV: H.264, HEVC, MPEG-4 part 2, MJPEG) one
// after the other through FFmpeg. Files come from the photo library or peers: the bytes are
// read by us, only these containers and codecs are allowed, and pictures larger than
// kMaxSide are refused.
class VideoDecoder {
public:
    static constexpr int kMaxSide = 4096;
    static constexpr size_t kMaxBytes = 128u << 20;

    struct Opened {
        std::unique_ptr<VideoDecoder> decoder;
        fnd::MaybeError error;
    };
    static Opened open(const std::string& path);

    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    double duration() const { return duration_; }
    // The next picture; nothing at the end of the movie (or when the rest cannot be decoded).
    std::optional<VideoFrame> next();
    // Back to the first picture.
    bool rewind();

private:
    VideoDecoder();
    ui::ImagePtr picture(const AVFrame* frame);

    fnd::Data bytes_;
    std::unique_ptr<MemoryInput> input_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    double duration_ = 0;
    bool draining_ = false;
};

}  // namespace media
