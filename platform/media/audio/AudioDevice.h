#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Error.h"

namespace media {

// A sound card stream through SDL2: playback pulls mono float samples from `fill`, capture
// hands them to `take`. Both callbacks run on SDL's audio thread. Closing (destruction)
// waits until no callback runs any more.
class AudioDevice {
public:
    using Fill = std::function<void(float* out, int frames)>;
    using Take = std::function<void(const float* in, int frames)>;

    struct Opened {
        std::unique_ptr<AudioDevice> device;
        fnd::MaybeError error;
    };

    static Opened open(int sampleRate, Fill fill);
    static Opened openCapture(int sampleRate, Take take);
    // Whether the machine offers a capture device at all (opens nothing).
    static bool hasCaptureDevice();

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void resume();
    void pause();

private:
    AudioDevice() = default;
    // Opens the SDL device of the direction `device` is made for, its callbacks already set.
    static Opened start(std::unique_ptr<AudioDevice> device, int sampleRate, uint16_t samples);
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t id_ = 0;
    bool capture_ = false;
    Fill fill_;
    Take take_;
};

}  // namespace media
