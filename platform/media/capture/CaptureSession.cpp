/*
 * Drives the camera from a repeating timer: startRunning() queues the timer's creation on the main
 * queue, and each tick takes a picture, keeps it as the newest frame and offers it to the video
 * outputs. A mutex guards the lists and the state, and is released before the camera and the
 * outputs are called, so that these can call back into the session.
 */
#include "platform/media/capture/CaptureSession.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/media/photos/Camera.h"

namespace media {

CaptureSession::~CaptureSession() {
    // The timer's callback holds the session weakly, so the session can go while the timer is
    // still scheduled.
    if (timer_) timer_->invalidate();
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureInput>& input) const {
    std::lock_guard lock(mutex_);
    return input && std::find(inputs_.begin(), inputs_.end(), input) == inputs_.end();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureInput>& input) {
    // The check takes the mutex itself and must be over before the next line locks it: a
    // std::mutex cannot be locked twice by one thread.
    if (!canAddInput(input)) return;
    std::lock_guard lock(mutex_);
    inputs_.push_back(input);
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
    std::lock_guard lock(mutex_);
    return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
    if (!canAddOutput(output)) return;
    std::lock_guard lock(mutex_);
    outputs_.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
    std::lock_guard lock(mutex_);
    outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), output), outputs_.end());
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

std::string CaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

bool CaptureSession::canSetSessionPreset(const std::string& preset) const {
    std::lock_guard lock(mutex_);
    // Each device input has to accept the preset; without inputs, any name but an empty one
    // passes.
    for (const auto& input : inputs_)
        if (auto device = std::dynamic_pointer_cast<CaptureDeviceInput>(input))
            if (!device->device()->supportsSessionPreset(preset)) return false;
    return !preset.empty();
}

void CaptureSession::setSessionPreset(const std::string& preset) {
    if (!canSetSessionPreset(preset)) return;
    std::lock_guard lock(mutex_);
    preset_ = preset;
}

void CaptureSession::startRunning() {
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
        running_ = true;
        // Marks this start. With start, stop, start before the main queue runs, the numbers are 1,
        // 2, 3: the first block finds 3 instead of its 1 and leaves, so only one timer is made.
        generation = ++generation_;
    }
    // Needs a session owned by a shared_ptr; otherwise this is empty and no timer is ever made.
    std::weak_ptr<CaptureSession> weak = weak_from_this();
    // Frames are timed on the main run loop, so they follow the (manual) clock.
    fnd::DispatchQueue::main()->async([weak, generation] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        if (!self->running_ || self->generation_ != generation) return;
        self->timer_ = fnd::Timer::scheduled(kFrameInterval, true, [weak] {
            if (auto s = weak.lock()) s->takeFrame();
        });
    });
}

void CaptureSession::stopRunning() {
    std::shared_ptr<fnd::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ++generation_;
        // Moved out under the lock, so just one stopRunning() gets the timer and invalidates it,
        // after the lock is released.
        timer = std::move(timer_);
    }
    if (timer) {
        if (fnd::DispatchQueue::main()->isCurrent())
            timer->invalidate();
        else
            fnd::DispatchQueue::main()->async([timer] { timer->invalidate(); });
    }
}

bool CaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

SampleBufferPtr CaptureSession::latestFrame() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void CaptureSession::takeFrame() {
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    {
        std::lock_guard lock(mutex_);
        // A tick can still come after a stop, and a session without inputs takes no picture.
        if (!running_ || inputs_.empty()) return;
        // Delivery works on a copy, so outputs may be added or removed meanwhile; one removed now
        // can still get this frame.
        outputs = outputs_;
    }
    auto picture = Camera::shared()->takePicture();
    if (!picture) return;
    auto pixels = PixelBuffer::fromImage(*picture);
    if (!pixels) return;
    auto frame = std::make_shared<const SampleBuffer>(SampleBuffer{pixels, fnd::Clock::shared().monotonic()});
    {
        std::lock_guard lock(mutex_);
        latest_ = frame;
    }
    for (const auto& output : outputs)
        if (auto video = std::dynamic_pointer_cast<CaptureVideoDataOutput>(output)) video->deliver(frame);
}

}  // namespace media
