#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/CaptureVideoDataOutput.h"
#include "platform/media/capture/CaptureVideoPreviewLayer.h"

namespace ui {
class View;
}

// Runs the camera with a live preview in a view and hands every frame to a block, on its own
// serial queue. The block must return quickly: frames that arrive meanwhile are dropped.
class XHCaptureHelper : public media::CaptureVideoDataOutputSampleBufferDelegate,
                        public std::enable_shared_from_this<XHCaptureHelper> {
public:
    using DidOutputSampleBufferBlock = std::function<void(const media::SampleBufferPtr& sampleBuffer)>;
    static constexpr const char* kQueueLabel = "com.TERAVO.captureSessionQueue";

    static std::shared_ptr<XHCaptureHelper> init();
    ~XHCaptureHelper() override;

    void setDidOutputSampleBufferHandle(DidOutputSampleBufferBlock block);
    const std::shared_ptr<fnd::DispatchQueue>& captureSessionQueue() const { return captureSessionQueue_; }
    // Both made on first use.
    std::shared_ptr<media::CaptureVideoPreviewLayer> captureVideoPreviewLayer();
    std::shared_ptr<media::CaptureSession> captureSession();
    const std::shared_ptr<media::CaptureDeviceInput>& captureInput() const { return captureInput_; }
    const std::shared_ptr<media::CaptureVideoDataOutput>& captureOutput() const { return captureOutput_; }

    // Starts the session on the capture queue, then shows the preview in the view.
    void showCaptureOnView(const std::shared_ptr<ui::View>& preview);

    void captureOutputDidOutputSampleBuffer(media::CaptureVideoDataOutput& output,
                                            const media::SampleBufferPtr& sampleBuffer) override;

private:
    std::mutex mutex_;
    DidOutputSampleBufferBlock didOutputSampleBuffer_;
    std::shared_ptr<fnd::DispatchQueue> captureSessionQueue_;
    std::shared_ptr<media::CaptureVideoPreviewLayer> captureVideoPreviewLayer_;
    std::shared_ptr<media::CaptureSession> captureSession_;
    std::shared_ptr<media::CaptureDeviceInput> captureInput_;
    std::shared_ptr<media::CaptureVideoDataOutput> captureOutput_;
};
