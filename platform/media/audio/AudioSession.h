#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/foundation/Error.h"

namespace media {

enum class AudioSessionCategory { SoloAmbient, Playback, PlayAndRecord };

// Option of setActive(false): other audio of the device may resume.
inline constexpr uint32_t kAudioSessionSetActiveNotifyOthersOnDeactivation = 1;
// Posted on deactivation with that option (the object is the session's category name).
inline constexpr const char* kAudioSessionOthersMayResumeNotification = "AudioSessionOthersMayResumeNotification";

// The process's one audio session. Its category picks the route: play-and-record plays
// through the earpiece (the phone is held to the ear), everything else through the
// loudspeaker. Recording needs the play-and-record category on an active session.
// Errors are values; a test or the simulator can make the next calls fail.
class AudioSession {
public:
    static std::shared_ptr<AudioSession> shared();

    fnd::MaybeError setCategory(AudioSessionCategory category);
    AudioSessionCategory category() const;
    fnd::MaybeError setActive(bool active, uint32_t options = 0);
    bool isActive() const;

    bool canRecord() const;  // active and play-and-record

    // Every later setCategory/setActive answers this error and changes nothing (none: normal).
    void setSimulatedFailure(fnd::MaybeError failure);

    static const char* nameOf(AudioSessionCategory category);

private:
    mutable std::mutex mutex_;
    AudioSessionCategory category_ = AudioSessionCategory::SoloAmbient;
    bool active_ = false;
    fnd::MaybeError failure_;
};

}  // namespace media
