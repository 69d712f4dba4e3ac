#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "platform/media/audio/input/AudioInputSource.h"

namespace media {

class AudioDevice;

// The machine's microphone through SDL2 capture. Samples gather while recording and are
// handed over at each capture(); at most kMaxBufferedSeconds wait (older ones are dropped).
class MicrophoneSource : public AudioInputSource {
public:
    static constexpr double kMaxBufferedSeconds = 10;

    MicrophoneSource();
    ~MicrophoneSource() override;

    fnd::MaybeError begin(int sampleRate) override;
    std::vector<float> capture(double seconds) override;
    void end() override;
    bool isLive() const override { return true; }

private:
    struct Buffer {
        std::mutex mutex;
        std::deque<float> samples;
        size_t limit = 0;
    };
    std::shared_ptr<Buffer> buffer_;
    std::unique_ptr<AudioDevice> device_;
};

}  // namespace media
