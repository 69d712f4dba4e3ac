#pragma once

#include <cstdint>

#include "platform/foundation/Value.h"

struct AVFormatContext;
struct AVIOContext;

namespace media {

// FFmpeg reads a file's bytes from memory through this: no protocol, no file name, so
// nothing in outside bytes can make FFmpeg open other files or addresses. Owns the opened
// container; the bytes must outlive it.
class MemoryInput {
public:
    explicit MemoryInput(const fnd::Data& bytes) : bytes_(bytes) {}
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    // Opens the container (only the listed demuxers and codecs) and reads its stream info.
    AVFormatContext* openFormat(const char* formats, const char* codecs);

private:
    static int read(void* self, uint8_t* buffer, int size);
    static int64_t seek(void* self, int64_t offset, int whence);

    const fnd::Data& bytes_;
    size_t position_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

}  // namespace media
