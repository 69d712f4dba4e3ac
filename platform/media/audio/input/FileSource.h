#pragma once

#include <string>

#include "platform/media/audio/PcmBuffer.h"
#include "platform/media/audio/input/AudioInputSource.h"

namespace media {

// Input read from a sound file (WAV, or anything the decoder takes), as if it were spoken
// into the microphone; after its end the input is silent.
class FileSource : public AudioInputSource {
public:
    explicit FileSource(std::string path) : path_(std::move(path)) {}

    fnd::MaybeError begin(int sampleRate) override;
    std::vector<float> capture(double seconds) override;

private:
    std::string path_;
    PcmBufferPtr pcm_;
    size_t at_ = 0;
    double owed_ = 0;
};

}  // namespace media
