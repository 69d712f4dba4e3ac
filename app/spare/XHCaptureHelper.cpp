/*
 * Runs a camera session, shows its preview in a view and passes frames to a block. init() creates
 * the serial queue, which both starts the session and receives the frames, so showCaptureOnView()
 * does nothing without it. Session and preview layer are built lazily under one mutex, which also
 * guards the frame block.
 */
#include "app/spare/XHCaptureHelper.h"

#include "platform/ui/app/Screen.h"
#include "platform/ui/view/View.h"

std::shared_ptr<XHCaptureHelper> XHCaptureHelper::init() {
    auto helper = std::make_shared<XHCaptureHelper>();
    helper->captureSessionQueue_ = fnd::DispatchQueue::serial(kQueueLabel);
    return helper;
}

// The output is detached before the session stops, and the queue goes last because frames are
// delivered on it.
XHCaptureHelper::~XHCaptureHelper() {
    if (captureVideoPreviewLayer_) captureVideoPreviewLayer_->removeFromSuperlayer();
    captureVideoPreviewLayer_.reset();
    if (captureSession_ && captureOutput_) captureSession_->removeOutput(captureOutput_);
    captureOutput_.reset();
    if (captureSession_) captureSession_->stopRunning();
    captureSession_.reset();
    if (captureSessionQueue_) captureSessionQueue_->stop();
    captureSessionQueue_.reset();
}

void XHCaptureHelper::setDidOutputSampleBufferHandle(DidOutputSampleBufferBlock block) {
    std::lock_guard lock(mutex_);
    didOutputSampleBuffer_ = std::move(block);
}

std::shared_ptr<media::CaptureVideoPreviewLayer> XHCaptureHelper::captureVideoPreviewLayer() {
    // Fetched before locking: captureSession() takes the same non-recursive mutex and would
    // deadlock if called under it.
    auto session = captureSession();
    std::lock_guard lock(mutex_);
    if (!captureVideoPreviewLayer_) {
        captureVideoPreviewLayer_ = std::make_shared<media::CaptureVideoPreviewLayer>(session);
        captureVideoPreviewLayer_->setVideoGravity(media::kLayerVideoGravityResizeAspectFill);
    }
    return captureVideoPreviewLayer_;
}

std::shared_ptr<media::CaptureSession> XHCaptureHelper::captureSession() {
    std::lock_guard lock(mutex_);
    if (captureSession_) return captureSession_;
    auto session = std::make_shared<media::CaptureSession>();
    auto device = media::CaptureDevice::defaultDeviceWithMediaType(media::kMediaTypeVideo);
    captureInput_ = media::CaptureDeviceInput::deviceInputWithDevice(device).input;
    if (session->canAddInput(captureInput_)) session->addInput(captureInput_);

    captureOutput_ = std::make_shared<media::CaptureVideoDataOutput>();
    captureOutput_->setAlwaysDiscardsLateVideoFrames(true);
    // weak_from_this() needs a shared owner, which init() provides; the delegate link itself
    // doesn't keep the helper alive.
    captureOutput_->setSampleBufferDelegate(weak_from_this(), captureSessionQueue_);
    captureOutput_->setPixelFormatType(media::kPixelFormatType_32BGRA);
    session->addOutput(captureOutput_);

    // The 960x540 preset needs both a screen scale above 1 and a device that supports it;
    // otherwise the medium preset is used.
    bool sharp = ui::Screen::mainScreen()->scale() > 1.0 && device &&
                 device->supportsSessionPreset(media::kCaptureSessionPresetiFrame960x540);
    session->setSessionPreset(sharp ? media::kCaptureSessionPresetiFrame960x540 : media::kCaptureSessionPresetMedium);
    captureSession_ = session;
    return captureSession_;
}

void XHCaptureHelper::showCaptureOnView(const std::shared_ptr<ui::View>& preview) {
    if (!preview || !captureSessionQueue_) return;
    std::weak_ptr<XHCaptureHelper> weak = weak_from_this();
    std::weak_ptr<ui::View> weakView = preview;
    // Starting the session on the capture queue keeps that work off the calling thread. Weak
    // captures let the helper or the view go away while the block waits.
    captureSessionQueue_->async([weak, weakView] {
        auto self = weak.lock();
        if (!self) return;
        self->captureSession()->startRunning();
        // The layer and view are touched on the main queue, and both owners are checked again
        // because either may have gone since the first step.
        fnd::DispatchQueue::main()->async([weak, weakView] {
            auto self = weak.lock();
            auto view = weakView.lock();
            if (!self || !view) return;
            auto layer = self->captureVideoPreviewLayer();
            layer->setFrame(view->bounds());
            view->layer().addSublayer(layer);
            view->setNeedsDisplay();
        });
    });
}

void XHCaptureHelper::captureOutputDidOutputSampleBuffer(media::CaptureVideoDataOutput&,
                                                         const media::SampleBufferPtr& sampleBuffer) {
    DidOutputSampleBufferBlock block;
    {
        // The block is copied under the lock but called outside it, so it may replace itself
        // through setDidOutputSampleBufferHandle() without deadlock.
        std::lock_guard lock(mutex_);
        block = didOutputSampleBuffer_;
    }
    if (block) block(sampleBuffer);
}
