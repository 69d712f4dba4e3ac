#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/audio/PcmBuffer.h"

namespace media {

struct CreatedSound {
    uint32_t soundId = 0;  // 0 when creation failed
    fnd::MaybeError error;
};

// Short sounds played by number, as the platform's system sounds. The built-in ids are
// sounds of our own in the bundle (1007: a message arrived); a sound file of the bundle
// becomes a further id with create(). Playing never reports anything: an unknown id, or a
// sound whose file cannot be decoded, is silent. Shared state: reset with fnd::Singletons.
class SystemSounds {
public:
    static constexpr uint32_t kReceivedMessage = 1007;

    static void play(uint32_t soundId);
    // The ids that sounded, oldest first (for tests).
    static std::vector<uint32_t> played();

    // Makes an id for a sound file (ids from 4096 up).
    static CreatedSound create(const std::string& path);
    static void dispose(uint32_t soundId);

    // The bundle file (below resources/) behind a built-in id; empty for other ids.
    static std::string builtInResource(uint32_t soundId);

    SystemSounds() = default;

private:
    static std::shared_ptr<SystemSounds> shared();
    PcmBufferPtr sound(uint32_t soundId);

    std::mutex mutex_;
    std::map<uint32_t, std::string> files_;  // created ids
    std::map<uint32_t, PcmBufferPtr> decoded_;
    std::vector<uint32_t> played_;
    uint32_t nextId_ = 4096;
};

}  // namespace media
