#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/audio/AudioFileWriter.h"

struct AVCodecContext;
struct AVFormatContext;

namespace media {

// Writes mono float samples as MPEG-4 AAC (LC) in ADTS frames to a file, through FFmpeg's
// encoder. finish() flushes the encoder and closes the file; dropping an unfinished writer
// finishes it too.
class AacFileWriter : public AudioFileWriter {
public:
    static constexpr int64_t kBitRate = 32000;

    struct Opened {
        std::unique_ptr<AacFileWriter> writer;
        fnd::MaybeError error;
    };
    static Opened open(const std::string& path, int sampleRate);

    ~AacFileWriter() override;
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    fnd::MaybeError write(const float* samples, size_t count) override;
    fnd::MaybeError finish() override;

private:
    AacFileWriter() = default;
    fnd::MaybeError encode(const float* samples, int count);  // nullptr flushes
    fnd::MaybeError drain();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    std::vector<float> pending_;
    int64_t nextPts_ = 0;
    bool finished_ = false;
};

}  // namespace media
