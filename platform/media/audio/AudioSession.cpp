/*
 * Keeps the category and active flag under mutex_ and carries their effects to the rest of the
 * process: a category change sets the AudioOutput route, a deactivation may post a notification.
 * Both effects happen after the lock is released, so the session never holds its mutex while
 * calling into other objects. AudioRecorder asks canRecord() before it starts.
 */
#include "platform/media/audio/AudioSession.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Singletons.h"
#include "platform/media/audio/AudioOutput.h"

namespace media {

std::shared_ptr<AudioSession> AudioSession::shared() { return fnd::Singletons::shared<AudioSession>(); }

const char* AudioSession::nameOf(AudioSessionCategory category) {
    switch (category) {
        case AudioSessionCategory::Playback: return "Playback";
        case AudioSessionCategory::PlayAndRecord: return "PlayAndRecord";
        case AudioSessionCategory::SoloAmbient: break;
    }
    return "SoloAmbient";
}

fnd::MaybeError AudioSession::setCategory(AudioSessionCategory category) {
    {
        std::lock_guard lock(mutex_);
        // Checked before anything is stored, so a failing call leaves category and route as they
        // were.
        if (failure_) return failure_;
        category_ = category;
    }
    AudioOutput::shared()->setRoute(category == AudioSessionCategory::PlayAndRecord ? AudioRoute::Earpiece
                                                                                    : AudioRoute::Speaker);
    return std::nullopt;
}

AudioSessionCategory AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

fnd::MaybeError AudioSession::setActive(bool active, uint32_t options) {
    AudioSessionCategory category;
    bool notify = false;
    {
        std::lock_guard lock(mutex_);
        if (failure_) return failure_;
        // Only a real change from active to inactive notifies; deactivating an idle session posts
        // nothing, even with the option set.
        notify = active_ && !active && (options & kAudioSessionSetActiveNotifyOthersOnDeactivation);
        active_ = active;
        // Copied under the lock, because the post below runs without it.
        category = category_;
    }
    if (notify)
        fnd::NotificationCenter::defaultCenter()->post(kAudioSessionOthersMayResumeNotification,
                                                      fnd::Value(std::string(nameOf(category))));
    return std::nullopt;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool AudioSession::canRecord() const {
    std::lock_guard lock(mutex_);
    return active_ && category_ == AudioSessionCategory::PlayAndRecord;
}

void AudioSession::setSimulatedFailure(fnd::MaybeError failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

}  // namespace media
