#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/audio/PcmBuffer.h"

namespace media {

class AudioDevice;

// Where the sound comes out: the loudspeaker, or the earpiece while the phone is at the ear.
enum class AudioRoute { Speaker, Earpiece };

// One entry of what the output sounded, oldest first.
struct PlayedSound {
    std::string label;       // the file or sound the voice came from
    double duration = 0;     // length of the clip, seconds
    double sounded = 0;      // seconds that actually went out (pauses excluded)
    bool finished = false;   // ran to its end (rather than being stopped)
    AudioRoute route = AudioRoute::Speaker;  // route when it started
};

// Sound output for the process. Voices (decoded clips) play side by side and are mixed.
//
// By default the output is a headless sink: a playing voice consumes its samples as the
// clock advances, so a clip "finishes" after its duration (on the manual clock in tests)
// and everything that was played is kept in `played()`. openDevice() switches to the
// machine's sound card through SDL2; without one it answers an error and the sink stays.
// Finish callbacks always run on the main run loop, never inside the call that started.
class AudioOutput : public std::enable_shared_from_this<AudioOutput> {
public:
    using VoiceId = uint64_t;
    static constexpr int kSampleRate = 48000;

    static std::shared_ptr<AudioOutput> shared();

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    fnd::MaybeError openDevice();
    void closeDevice();
    bool hasDevice() const;

    // Starts `pcm` (at kSampleRate) from `from` seconds. `finished` runs on the main run
    // loop once the voice ran out; a stopped voice never calls it. Answers 0 for an empty clip.
    VoiceId start(PcmBufferPtr pcm, std::string label, std::function<void()> finished, double from = 0);
    void pause(VoiceId id);
    void resume(VoiceId id);
    void stop(VoiceId id);

    bool isActive(VoiceId id) const;   // started, not stopped, not finished
    bool isPaused(VoiceId id) const;
    double position(VoiceId id) const;  // seconds into the clip; 0 for an unknown voice
    size_t activeCount() const;

    AudioRoute route() const;
    void setRoute(AudioRoute route);
    // Output level of the earpiece relative to the speaker (the device plays it quieter).
    static constexpr float kEarpieceGain = 0.25f;

    std::vector<PlayedSound> played() const;
    void clearPlayed();

private:
    struct Voice;

    double positionLocked(const Voice& v) const;
    void scheduleFinishLocked(VoiceId id, Voice& v);
    void onRanOut(VoiceId id);
    void retireLocked(VoiceId id, bool finished);
    void mix(float* out, int frames);  // device thread

    mutable std::mutex mutex_;
    std::map<VoiceId, Voice> voices_;
    std::vector<PlayedSound> played_;
    VoiceId nextId_ = 1;
    AudioRoute route_ = AudioRoute::Speaker;
    std::unique_ptr<AudioDevice> device_;
};

}  // namespace media
