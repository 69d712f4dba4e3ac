#pragma once

#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/media/audio/PcmBuffer.h"

namespace media {

struct DecodedAudio {
    PcmBufferPtr pcm;     // absent on failure
    fnd::MaybeError error;
};

// Decodes a sound file (AAC in ADTS or MP4, MP3, WAV, AIFF) to mono float samples at the
// asked rate through FFmpeg. Voice attachments come from peers, so the bytes are read by us
// (no FFmpeg protocols), only these containers and codecs are allowed, and a clip longer
// than kMaxSeconds or a file above kMaxBytes is refused.
class AudioDecoder {
public:
    static constexpr double kMaxSeconds = 180;
    static constexpr size_t kMaxBytes = 32u << 20;

    static DecodedAudio decodeFile(const std::string& path, int sampleRate);
    static DecodedAudio decodeData(const fnd::Data& bytes, int sampleRate);
};

}  // namespace media
