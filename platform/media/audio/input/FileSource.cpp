/*
 * Decodes a sound file to the recorder's rate and deals out its samples by elapsed time.
 */
#include "platform/media/audio/input/FileSource.h"

#include <algorithm>
#include <cmath>

#include "platform/media/audio/AudioDecoder.h"

namespace media {

fnd::MaybeError FileSource::begin(int sampleRate) {
    // A second begin() at the same rate keeps the decoded samples and the position, so reading
    // goes on where it stopped.
    if (!pcm_ || pcm_->sampleRate != sampleRate) {
        auto decoded = AudioDecoder::decodeFile(path_, sampleRate);
        if (!decoded.pcm) return decoded.error;
        pcm_ = decoded.pcm;
        at_ = 0;
    }
    owed_ = 0;
    return std::nullopt;
}

std::vector<float> FileSource::capture(double seconds) {
    if (!pcm_ || !(seconds > 0)) return {};
    double exact = seconds * pcm_->sampleRate + owed_;
    size_t count = size_t(std::floor(exact));
    owed_ = exact - double(count);
    std::vector<float> out(count, 0.0f);
    const auto& s = pcm_->samples;
    // The inner min keeps the subtraction from wrapping below zero; past the end n is 0 and the
    // zeros stay.
    size_t n = std::min(count, s.size() - std::min(at_, s.size()));
    std::copy_n(s.begin() + long(at_), n, out.begin());
    at_ += n;
    return out;
}

}  // namespace media
