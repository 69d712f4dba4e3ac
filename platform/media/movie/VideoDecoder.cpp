/*
 * Reads a whole movie file into memory and turns its picture stream into timed images, one per
 * call. open() checks the file, container, picture size and codec in that order and returns either
 * a ready decoder or an error. next() drives FFmpeg's send and receive cycle and hands each frame
 * to picture(), which converts it into a cairo surface. rewind() resets both the container
 * position and the codec, so next() can start over.
 */
#include "platform/media/movie/VideoDecoder.h"

#include <cairo.h>

#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/FFmpegLog.h"
#include "platform/media/audio/MemoryInput.h"

namespace media {

namespace {
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2";
// Names sound codecs too, although only a picture stream is opened here: the same list goes to
// openFormat() for the whole container and to the picture codec.
constexpr const char* kCodecs = "h264,hevc,mpeg4,h263,mjpeg,aac,mp3,mp3float";

fnd::Error failure(int64_t code, const std::string& text) { return fnd::Error(code, kAudioErrorDomain, text); }
}  // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() {
    // open() may drop a decoder at any step, so each FFmpeg pointer can still be null here.
    // format_ is not freed directly, because input_ closes it.
    if (sws_) sws_freeContext(sws_);
    if (packet_) av_packet_free(&packet_);
    if (frame_) av_frame_free(&frame_);
    if (codec_) avcodec_free_context(&codec_);
    input_.reset();  // closes the container
}

VideoDecoder::Opened VideoDecoder::open(const std::string& path) {
    quietFFmpeg();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {nullptr, failure(audio_error::kFileNotFound, "no movie at " + path)};
    // A failed size query returns the largest possible value and sets ec, so it is refused here as
    // well.
    if (std::filesystem::file_size(path, ec) > kMaxBytes || ec)
        return {nullptr, failure(audio_error::kTooLong, "movie file too large")};
    std::unique_ptr<VideoDecoder> d(new VideoDecoder());
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return {nullptr, failure(audio_error::kFileNotFound, "cannot read " + path)};
    // The bytes move into the decoder before the input is built on them, so the buffer lives as
    // long as the decoder does.
    d->bytes_ = std::move(*bytes);
    d->input_ = std::make_unique<MemoryInput>(d->bytes_);
    d->format_ = d->input_->openFormat(kFormats, kCodecs);
    if (!d->format_) return {nullptr, failure(audio_error::kUnsupportedFormat, "not a movie file")};
    d->stream_ = av_find_best_stream(d->format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->stream_ < 0) return {nullptr, failure(audio_error::kUnsupportedFormat, "no pictures in the movie")};
    AVStream* stream = d->format_->streams[d->stream_];
    const AVCodecParameters* par = stream->codecpar;
    // Checks the size the container declares, before a codec is set up; picture() checks each
    // decoded frame again, since its size can differ.
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide)
        return {nullptr, failure(audio_error::kUnsupportedFormat, "movie pictures of a bad size")};
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return {nullptr, failure(audio_error::kUnsupportedFormat, "unsupported movie codec")};
    d->codec_ = avcodec_alloc_context3(codec);
    if (!d->codec_ || avcodec_parameters_to_context(d->codec_, par) < 0)
        return {nullptr, failure(audio_error::kDecodeFailed, "cannot set up the movie decoder")};
    // The codec context frees this string with FFmpeg's allocator, so it has to be a copy made by
    // av_strdup. It must be set before avcodec_open2, which checks it.
    d->codec_->codec_whitelist = av_strdup(kCodecs);
    d->codec_->thread_count = 1;
    if (avcodec_open2(d->codec_, codec, nullptr) < 0)
        return {nullptr, failure(audio_error::kUnsupportedFormat, "unsupported movie codec")};
    d->frame_ = av_frame_alloc();
    d->packet_ = av_packet_alloc();
    if (!d->frame_ || !d->packet_) return {nullptr, failure(audio_error::kDecodeFailed, "out of memory")};
    d->timeBase_ = av_q2d(stream->time_base);
    // Stream durations count in time base units: 90000 at 1/30000 is 3 s. The container's count in
    // microseconds and serve as fallback; with neither, the duration stays 0.
    if (stream->duration > 0) d->duration_ = double(stream->duration) * d->timeBase_;
    else if (d->format_->duration > 0) d->duration_ = double(d->format_->duration) / AV_TIME_BASE;
    return {std::move(d), std::nullopt};
}

std::optional<VideoFrame> VideoDecoder::next() {
    while (true) {
        int r = avcodec_receive_frame(codec_, frame_);
        if (r >= 0) {
            VideoFrame out;
            int64_t pts = frame_->best_effort_timestamp;
            // A pts of 3000 at a time base of 1/30000 gives 0.1 s. A frame without a timestamp
            // gets 0, so the player treats it as due at once.
            out.time = pts == AV_NOPTS_VALUE ? 0 : double(pts) * timeBase_;
            out.image = picture(frame_);
            av_frame_unref(frame_);
            if (out.image) return out;
            continue;
        }
        if (r != AVERROR(EAGAIN)) return std::nullopt;  // end, or a broken stream
        if (draining_) return std::nullopt;
        // Feed the next packet of the picture stream (damaged ones are skipped).
        bool fed = false;
        while (!fed) {
            if (av_read_frame(format_, packet_) < 0) {
                draining_ = true;
                // A null packet tells the codec that no more input comes, so it gives out the
                // frames it still holds back. draining_ keeps this from being sent twice.
                avcodec_send_packet(codec_, nullptr);
                fed = true;
                break;
            }
            if (packet_->stream_index == stream_) fed = avcodec_send_packet(codec_, packet_) >= 0;
            av_packet_unref(packet_);
        }
    }
}

bool VideoDecoder::rewind() {
    // Seeks to a key frame at or before 0. The flush is needed as well: a drained codec takes no
    // new packets until its buffers are flushed.
    if (av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_);
    draining_ = false;
    return true;
}

ui::ImagePtr VideoDecoder::picture(const AVFrame* frame) {
    int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    // The context is reused while size and pixel format stay the same and replaced when they
    // change. Source and target sizes are equal, so only the pixel format is converted.
    sws_ = sws_getCachedContext(sws_, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
    if (!sws_) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    uint8_t* dst[4] = {cairo_image_surface_get_data(surface), nullptr, nullptr, nullptr};
    int dstStride[4] = {cairo_image_surface_get_stride(surface), 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, h, dst, dstStride) <= 0) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Movie pictures are opaque: make sure alpha says so.
    for (int y = 0; y < h; ++y) {
        // Rows are found by stride, which may exceed w * 4. Byte 3 of each BGRA pixel is alpha.
        uint8_t* row = dst[0] + size_t(y) * size_t(dstStride[0]);
        for (int x = 0; x < w; ++x) row[x * 4 + 3] = 0xFF;
    }
    // Cairo must be told that the pixels were written behind its back.
    cairo_surface_mark_dirty(surface);
    return ui::Image::fromSurface(surface, 1);
}

}  // namespace media
