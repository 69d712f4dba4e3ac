#pragma once

#include <memory>
#include <vector>

namespace media {

// Decoded sound: mono float samples in [-1, 1] at one sample rate.
struct PcmBuffer {
    std::vector<float> samples;
    int sampleRate = 0;

    double duration() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

using PcmBufferPtr = std::shared_ptr<const PcmBuffer>;

}  // namespace media
