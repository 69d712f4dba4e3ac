#pragma once

#include <cstdint>

namespace media {

// The domain of every audio failure (files, devices, the session, the recorder).
inline constexpr const char* kAudioErrorDomain = "MediaAudioErrorDomain";

namespace audio_error {
inline constexpr int64_t kFileNotFound = 1;
inline constexpr int64_t kUnsupportedFormat = 2;
inline constexpr int64_t kDecodeFailed = 3;
inline constexpr int64_t kTooLong = 4;
inline constexpr int64_t kNoDevice = 5;
inline constexpr int64_t kEncodeFailed = 6;
inline constexpr int64_t kBadArgument = 7;
inline constexpr int64_t kSessionInactive = 8;
inline constexpr int64_t kBusy = 9;
}  // namespace audio_error

}  // namespace media
