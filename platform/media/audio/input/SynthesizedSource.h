#pragma once

#include "platform/media/audio/input/AudioInputSource.h"

namespace media {

// Input that makes its samples as time passes: a sine tone, or silence (amplitude 0).
class SynthesizedSource : public AudioInputSource {
public:
    static AudioInputSourcePtr tone(double frequency, double amplitude = 0.5);
    static AudioInputSourcePtr silence();

    SynthesizedSource(double frequency, double amplitude) : frequency_(frequency), amplitude_(amplitude) {}

    fnd::MaybeError begin(int sampleRate) override;
    std::vector<float> capture(double seconds) override;

private:
    double frequency_;
    double amplitude_;
    int rate_ = 0;
    double phase_ = 0;
    double owed_ = 0;  // fraction of a sample carried to the next capture
};

}  // namespace media
