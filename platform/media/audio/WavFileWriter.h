#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/media/audio/AudioFileWriter.h"

namespace media {

// Writes mono samples as uncompressed linear PCM in a RIFF WAVE file: 8-bit unsigned, or 16,
// 24 or 32-bit signed little-endian integers. The sizes in the header are written at finish().
class WavFileWriter : public AudioFileWriter {
public:
    struct Opened {
        std::unique_ptr<WavFileWriter> writer;
        fnd::MaybeError error;
    };
    static bool isSupportedBitDepth(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }
    static Opened open(const std::string& path, int sampleRate, int bitDepth);

    ~WavFileWriter() override;
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    fnd::MaybeError write(const float* samples, size_t count) override;
    fnd::MaybeError finish() override;

    static constexpr size_t kHeaderSize = 44;

private:
    WavFileWriter() = default;
    bool writeHeader(uint32_t dataBytes);

    std::FILE* file_ = nullptr;
    int sampleRate_ = 0;
    int bitDepth_ = 16;
    uint64_t dataBytes_ = 0;
    bool finished_ = false;
};

}  // namespace media
