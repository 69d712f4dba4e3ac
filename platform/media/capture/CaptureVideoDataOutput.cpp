/*
 * Passes frames to the delegate's queue and keeps at most one waiting or in work while late frames
 * are discarded. Otherwise frames queue up behind each other.
 */
#include "platform/media/capture/CaptureVideoDataOutput.h"

namespace media {

void CaptureVideoDataOutput::setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                                     std::shared_ptr<fnd::DispatchQueue> queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

bool CaptureVideoDataOutput::deliver(SampleBufferPtr frame) {
    std::shared_ptr<fnd::DispatchQueue> queue;
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate;
    bool discardLate;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
        delegate = delegate_;
        discardLate = discardLate_;
    }
    if (!queue || delegate.expired()) return false;
    auto busy = busy_;
    // exchange() sets the flag and tells its old value in one step: the first frame finds false
    // and goes on, a second one before the delegate is done finds true and is counted as dropped.
    if (discardLate && busy->exchange(true)) {
        ++dropped_;
        return false;
    }
    std::weak_ptr<CaptureVideoDataOutput> weak = weak_from_this();
    bool taken = queue->enqueue([weak, delegate, busy, frame = std::move(frame)] {
        auto self = weak.lock();
        auto d = delegate.lock();
        if (self && d) d->captureOutputDidOutputSampleBuffer(*self, frame);
        // Cleared even if the output or delegate is gone; the block shares the flag, so it
        // outlives the output.
        busy->store(false);
    });
    // A refused block never runs, so the flag is cleared here, or later frames would be dropped.
    if (!taken) busy->store(false);
    return taken;
}

}  // namespace media
