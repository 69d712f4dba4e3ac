/*
 * Lets FFmpeg demux a byte array through a custom AVIOContext. openFormat() registers read() and
 * seek() with this object as their context, and both work on the shared position_. What
 * openFormat() opens stays owned here and is released by the destructor, also when it fails
 * halfway.
 */
#include "platform/media/audio/MemoryInput.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace media {

namespace {
constexpr int kBufferSize = 16 * 1024;
}

MemoryInput::~MemoryInput() {
    // The container goes first because it still refers to io_; with custom I/O, closing it leaves
    // io_ to us.
    if (format_) avformat_close_input(&format_);
    if (io_) {
        // Freed through io_, since FFmpeg may have replaced the buffer allocated in openFormat().
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

AVFormatContext* MemoryInput::openFormat(const char* formats, const char* codecs) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return nullptr;
    io_ = avio_alloc_context(buffer, kBufferSize, 0, this, &MemoryInput::read, nullptr, &MemoryInput::seek);
    if (!io_) {
        av_free(buffer);
        return nullptr;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return nullptr;
    format->pb = io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->format_whitelist = av_strdup(formats);
    format->codec_whitelist = av_strdup(codecs);
    format->protocol_whitelist = av_strdup("");
    // On failure avformat_open_input frees the context itself.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return nullptr;
    // Stored before the stream info is read, so the destructor closes the container if that step
    // fails.
    format_ = format;
    if (avformat_find_stream_info(format_, nullptr) < 0) return nullptr;
    return format_;
}

int MemoryInput::read(void* self, uint8_t* buffer, int size) {
    auto* in = static_cast<MemoryInput*>(self);
    size_t left = in->bytes_.size() - std::min(in->position_, in->bytes_.size());
    if (left == 0) return AVERROR_EOF;
    size_t n = std::min(left, size_t(std::max(size, 0)));
    std::memcpy(buffer, in->bytes_.data() + in->position_, n);
    in->position_ += n;
    return int(n);
}

int64_t MemoryInput::seek(void* self, int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(self);
    int64_t size = int64_t(in->bytes_.size());
    // FFmpeg is asking for the total size here, so the position stays put.
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = int64_t(in->position_); break;
        case SEEK_END: base = size; break;
        default: return -1;
    }
    // Bounding the offset first keeps the addition from overflowing. With 100 bytes, SEEK_END and
    // -10 give 90; a target of exactly 100 is allowed and the next read answers end of file.
    if (offset > size || offset < -size) return -1;
    int64_t target = base + offset;
    if (target < 0 || target > size) return -1;
    in->position_ = size_t(target);
    return target;
}

}  // namespace media
