#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureVideoDataOutput.h"

namespace fnd {
class Timer;
}

namespace media {

// Runs the camera: while running it takes a frame from the camera every 1/30 s of the main
// clock and hands it to its video data outputs. Safe to start and stop from any queue.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    static constexpr double kFrameInterval = 1.0 / 30;

    ~CaptureSession();

    bool canAddInput(const std::shared_ptr<CaptureInput>& input) const;
    void addInput(const std::shared_ptr<CaptureInput>& input);
    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);
    std::vector<std::shared_ptr<CaptureOutput>> outputs() const;

    std::string sessionPreset() const;
    bool canSetSessionPreset(const std::string& preset) const;
    void setSessionPreset(const std::string& preset);

    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The newest frame taken (for previews); empty before the first.
    SampleBufferPtr latestFrame() const;

private:
    void takeFrame();

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CaptureInput>> inputs_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    std::string preset_ = "AVCaptureSessionPresetHigh";
    bool running_ = false;
    uint64_t generation_ = 0;
    std::shared_ptr<fnd::Timer> timer_;
    SampleBufferPtr latest_;
};

}  // namespace media
