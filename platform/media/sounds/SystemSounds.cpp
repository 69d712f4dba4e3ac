/*
 * Maps sound numbers to decoded audio and starts them on the shared output. The static methods
 * work on one shared instance, whose maps, play log and id counter are guarded by its mutex.
 * Created sounds are decoded up front, while built-in ones are decoded on first play and then
 * kept.
 */
#include "platform/media/sounds/SystemSounds.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"
#include "platform/media/audio/AudioDecoder.h"
#include "platform/media/audio/AudioError.h"
#include "platform/media/audio/AudioOutput.h"

namespace media {

namespace {
struct BuiltIn {
    uint32_t id;
    const char* resource;
};
// Made by scripts/make-sounds; kept outside the named-sound folder so no record can name them.
constexpr BuiltIn kBuiltIns[] = {
    {SystemSounds::kReceivedMessage, "sounds/system/received_message.wav"},
};
}  // namespace

std::shared_ptr<SystemSounds> SystemSounds::shared() { return fnd::Singletons::shared<SystemSounds>(); }

std::string SystemSounds::builtInResource(uint32_t soundId) {
    for (const auto& b : kBuiltIns)
        if (b.id == soundId) return b.resource;
    return {};
}

void SystemSounds::play(uint32_t soundId) {
    auto self = shared();
    // Looked up before the lock below is taken: sound() locks the same non-recursive mutex, so
    // calling it under the lock would deadlock.
    auto pcm = self->sound(soundId);
    if (!pcm) return;
    {
        std::lock_guard lock(self->mutex_);
        self->played_.push_back(soundId);
    }
    AudioOutput::shared()->start(pcm, "system sound " + std::to_string(soundId), nullptr);
}

std::vector<uint32_t> SystemSounds::played() {
    auto self = shared();
    std::lock_guard lock(self->mutex_);
    return self->played_;
}

CreatedSound SystemSounds::create(const std::string& path) {
    if (path.empty() || !fnd::paths::fileExists(path))
        return {0, fnd::Error(audio_error::kFileNotFound, kAudioErrorDomain, "no sound file at " + path)};
    // Decoding happens before the lock, and a failure uses up no id: the first sound that decodes
    // gets 4096, the next 4097.
    auto decoded = AudioDecoder::decodeFile(path, AudioOutput::kSampleRate);
    if (!decoded.pcm) return {0, decoded.error};
    auto self = shared();
    std::lock_guard lock(self->mutex_);
    uint32_t id = self->nextId_++;
    self->files_[id] = path;
    self->decoded_[id] = decoded.pcm;
    return {id, std::nullopt};
}

void SystemSounds::dispose(uint32_t soundId) {
    auto self = shared();
    std::lock_guard lock(self->mutex_);
    // Only ids in files_ came from create(), so disposing 1007 leaves the built-in's cached audio
    // alone.
    if (self->files_.erase(soundId)) self->decoded_.erase(soundId);
}

PcmBufferPtr SystemSounds::sound(uint32_t soundId) {
    {
        std::lock_guard lock(mutex_);
        auto it = decoded_.find(soundId);
        if (it != decoded_.end()) return it->second;
    }
    // The mutex is free while decoding, so two threads may both decode the same built-in; the
    // later one just replaces the entry.
    std::string resource = builtInResource(soundId);
    if (resource.empty()) return nullptr;
    auto decoded = AudioDecoder::decodeFile(fnd::paths::join(fnd::paths::resourceDir(), resource), AudioOutput::kSampleRate);
    if (!decoded.pcm) return nullptr;
    std::lock_guard lock(mutex_);
    decoded_[soundId] = decoded.pcm;
    return decoded.pcm;
}

}  // namespace media
