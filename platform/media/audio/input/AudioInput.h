#pragma once

#include <memory>
#include <mutex>

#include "platform/foundation/Error.h"
#include "platform/media/audio/input/AudioInputSource.h"

namespace media {

// The device's sound input, which recorders read. Silence unless the simulator or a test
// sets a source (a tone, a sound file) or asks for the real microphone.
class AudioInput {
public:
    static std::shared_ptr<AudioInput> shared();

    AudioInputSourcePtr source() const;
    void setSource(AudioInputSourcePtr source);
    // The machine's microphone through SDL2 (window mode); an error when there is none,
    // and the source stays as it was.
    fnd::MaybeError useMicrophone();

private:
    mutable std::mutex mutex_;
    AudioInputSourcePtr source_;
};

}  // namespace media
