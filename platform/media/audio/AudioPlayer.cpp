/*
 * Plays one decoded clip as a voice of the shared AudioOutput. While voice_ is nonzero the
 * position is asked from the output; with no voice, position_ holds it, and stop() copies it over
 * before letting the voice go. Seeking is built from the same steps: stop, set position_, start
 * again.
 */
#include "platform/media/audio/AudioPlayer.h"

#include <algorithm>

#include "platform/media/audio/AudioDecoder.h"

namespace media {

AudioPlayer::Made AudioPlayer::withContentsOfFile(const std::string& path) {
    auto decoded = AudioDecoder::decodeFile(path, AudioOutput::kSampleRate);
    if (!decoded.pcm) return {nullptr, decoded.error};
    return {std::make_shared<AudioPlayer>(decoded.pcm, path), std::nullopt};
}

AudioPlayer::Made AudioPlayer::withData(const fnd::Data& bytes) {
    auto decoded = AudioDecoder::decodeData(bytes, AudioOutput::kSampleRate);
    if (!decoded.pcm) return {nullptr, decoded.error};
    return {std::make_shared<AudioPlayer>(decoded.pcm, std::string()), std::nullopt};
}

AudioPlayer::~AudioPlayer() {
    if (voice_) AudioOutput::shared()->stop(voice_);
}

bool AudioPlayer::play() {
    auto output = AudioOutput::shared();
    // A paused voice still counts as active, so play() resumes it rather than starting a second
    // one.
    if (voice_ && output->isActive(voice_)) {
        output->resume(voice_);
        return true;
    }
    if (position_ >= duration()) position_ = 0;
    // The output keeps this callback with the voice; a weak pointer lets the player be destroyed,
    // and its voice stopped, while the clip still sounds.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    voice_ = output->start(pcm_, url_.empty() ? "audio data" : url_, [weak] {
        if (auto self = weak.lock()) self->finished();
    }, position_);
    return voice_ != 0;
}

void AudioPlayer::pause() {
    if (voice_) AudioOutput::shared()->pause(voice_);
}

void AudioPlayer::stop() {
    if (!voice_) return;
    auto output = AudioOutput::shared();
    position_ = output->position(voice_);
    output->stop(voice_);
    voice_ = 0;
}

bool AudioPlayer::isPlaying() const {
    if (!voice_) return false;
    auto output = AudioOutput::shared();
    return output->isActive(voice_) && !output->isPaused(voice_);
}

double AudioPlayer::currentTime() const {
    if (voice_) return AudioOutput::shared()->position(voice_);
    return position_;
}

// Both flags are read before stop(), which zeroes voice_, and position_ is set after it, since
// stop() overwrites position_. A paused player gets a new voice that is paused at once, so it
// stays paused at the new place.
void AudioPlayer::setCurrentTime(double seconds) {
    double to = std::clamp(seconds, 0.0, duration());
    bool wasPlaying = isPlaying();
    bool wasPaused = voice_ && !wasPlaying;
    stop();
    position_ = to;
    if (wasPlaying) play();
    else if (wasPaused) {
        play();
        pause();
    }
}

void AudioPlayer::finished() {
    // Cleared before the delegate hears, so a play() from inside its callback starts a new voice
    // from 0.
    voice_ = 0;
    position_ = 0;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->audioPlayerDidFinishPlaying(*this, true);
}

}  // namespace media
