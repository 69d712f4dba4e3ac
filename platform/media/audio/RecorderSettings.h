#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace media {

// Four-character format codes as numbers.
inline constexpr uint32_t kAudioFormatMPEG4AAC = 0x61616320;  // 'aac '
inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D; // 'lpcm'

// Keys of a recorder's settings dictionary.
inline constexpr const char* kAudioFormatIDKey = "AVFormatIDKey";
inline constexpr const char* kAudioSampleRateKey = "AVSampleRateKey";
inline constexpr const char* kAudioNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* kAudioLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";

// What a recorder writes: mono, 8000 to 48000 Hz, either AAC (in ADTS frames) or linear PCM
// of 8, 16, 24 or 32 bits (in a WAVE file, whose name must end in ".wav").
struct RecorderSettings {
    uint32_t formatId = kAudioFormatMPEG4AAC;
    double sampleRate = 16000;
    int numberOfChannels = 1;
    int linearPCMBitDepth = 16;  // linear PCM only

    // Missing keys keep their defaults; a key of the wrong type is an error.
    static std::optional<RecorderSettings> fromDictionary(const fnd::Dictionary& d, fnd::MaybeError& error);
    fnd::MaybeError validate() const;
    // The settings and the file name together: linear PCM goes to ".wav" files only.
    fnd::MaybeError validateForPath(const std::string& path) const;
};

}  // namespace media
