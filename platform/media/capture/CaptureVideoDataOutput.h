#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/capture/SampleBuffer.h"

namespace media {

class CaptureVideoDataOutput;

class CaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~CaptureVideoDataOutputSampleBufferDelegate() = default;
    // On the output's delegate queue, one frame at a time.
    virtual void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput& output,
                                                    const SampleBufferPtr& sampleBuffer) = 0;
};

class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;
};

// Hands every video frame of a running session to a (weak) delegate on a queue. With late
// frames discarded, a frame that arrives while the delegate still works on the previous one
// is dropped.
class CaptureVideoDataOutput : public CaptureOutput, public std::enable_shared_from_this<CaptureVideoDataOutput> {
public:
    bool alwaysDiscardsLateVideoFrames() const { return discardLate_; }
    void setAlwaysDiscardsLateVideoFrames(bool d) { discardLate_ = d; }
    uint32_t pixelFormatType() const { return pixelFormat_; }
    void setPixelFormatType(uint32_t format) { pixelFormat_ = format; }

    void setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                 std::shared_ptr<fnd::DispatchQueue> queue);

    // The session hands a frame over; false when it was dropped.
    bool deliver(SampleBufferPtr frame);
    uint64_t droppedFrames() const { return dropped_.load(); }

private:
    mutable std::mutex mutex_;
    bool discardLate_ = true;
    uint32_t pixelFormat_ = kPixelFormatType_32BGRA;
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate_;
    std::shared_ptr<fnd::DispatchQueue> queue_;
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace media
