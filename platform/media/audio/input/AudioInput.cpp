/*
 * Keeps the current input source behind a mutex, so one thread can switch it while another asks
 * for it. Callers share ownership of what source() returns, so a recorder holding a source keeps
 * it after a switch.
 */
#include "platform/media/audio/input/AudioInput.h"

#include "platform/foundation/Singletons.h"
#include "platform/media/audio/AudioDevice.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/input/MicrophoneSource.h"
#include "platform/media/audio/input/SynthesizedSource.h"

namespace media {

std::shared_ptr<AudioInput> AudioInput::shared() { return fnd::Singletons::shared<AudioInput>(); }

AudioInputSourcePtr AudioInput::source() const {
    std::lock_guard lock(mutex_);
    return source_ ? source_ : SynthesizedSource::silence();
}

void AudioInput::setSource(AudioInputSourcePtr source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

fnd::MaybeError AudioInput::useMicrophone() {
    if (!AudioDevice::hasCaptureDevice())
        return fnd::Error(audio_error::kNoDevice, kAudioErrorDomain, "no microphone");
    // Opens no device yet: the source does that in its begin().
    setSource(std::make_shared<MicrophoneSource>());
    return std::nullopt;
}

}  // namespace media
