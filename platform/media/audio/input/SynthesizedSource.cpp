/*
 * Computes a sine wave for the time asked, carrying both the phase and the fraction of a sample
 * between captures, so that the wave has no jumps and no time is lost.
 */
#include "platform/media/audio/input/SynthesizedSource.h"

#include <cmath>
#include <numbers>

#include "platform/media/audio/AudioError.h"

namespace media {

AudioInputSourcePtr SynthesizedSource::tone(double frequency, double amplitude) {
    return std::make_shared<SynthesizedSource>(frequency, amplitude);
}

AudioInputSourcePtr SynthesizedSource::silence() { return std::make_shared<SynthesizedSource>(0, 0); }

fnd::MaybeError SynthesizedSource::begin(int sampleRate) {
    if (sampleRate <= 0) return fnd::Error(audio_error::kBadArgument, kAudioErrorDomain, "bad sample rate");
    rate_ = sampleRate;
    owed_ = 0;
    return std::nullopt;
}

std::vector<float> SynthesizedSource::capture(double seconds) {
    if (rate_ <= 0 || !(seconds > 0)) return {};
    // At 8000 Hz, 1/30 s is 266.67 samples: the first capture gives 266 and carries 0.67, the next
    // gives 267.
    double exact = seconds * rate_ + owed_;
    size_t count = size_t(std::floor(exact));
    owed_ = exact - double(count);
    std::vector<float> out(count);
    double step = 2 * std::numbers::pi * frequency_ / rate_;
    for (auto& s : out) {
        s = float(amplitude_ * std::sin(phase_));
        // Wrapped to one turn, so the angle stays small and precise in long recordings.
        phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
    }
    return out;
}

}  // namespace media
