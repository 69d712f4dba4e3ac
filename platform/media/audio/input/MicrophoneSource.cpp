/*
 * Gathers samples from the device callback in a shared buffer, which capture() empties whatever
 * time it is asked for. begin() opens the device and end() closes it, but samples still waiting
 * can be taken until the next begin() clears them.
 */
#include "platform/media/audio/input/MicrophoneSource.h"

#include "platform/media/audio/AudioDevice.h"

namespace media {

MicrophoneSource::MicrophoneSource() : buffer_(std::make_shared<Buffer>()) {}

MicrophoneSource::~MicrophoneSource() { end(); }

fnd::MaybeError MicrophoneSource::begin(int sampleRate) {
    end();
    {
        std::lock_guard lock(buffer_->mutex);
        buffer_->samples.clear();
        // At 44100 Hz this is 441000 samples.
        buffer_->limit = size_t(kMaxBufferedSeconds * sampleRate);
    }
    // The callback knows only the buffer, and weakly, so a call that comes after the source is
    // gone returns at once.
    std::weak_ptr<Buffer> weak = buffer_;
    auto opened = AudioDevice::openCapture(sampleRate, [weak](const float* in, int frames) {
        auto buffer = weak.lock();
        if (!buffer) return;
        std::lock_guard lock(buffer->mutex);
        buffer->samples.insert(buffer->samples.end(), in, in + frames);
        while (buffer->samples.size() > buffer->limit) buffer->samples.pop_front();
    });
    if (!opened.device) return opened.error;
    device_ = std::move(opened.device);
    device_->resume();
    return std::nullopt;
}

std::vector<float> MicrophoneSource::capture(double) {
    std::lock_guard lock(buffer_->mutex);
    std::vector<float> out(buffer_->samples.begin(), buffer_->samples.end());
    buffer_->samples.clear();
    return out;
}

void MicrophoneSource::end() { device_.reset(); }

}  // namespace media
