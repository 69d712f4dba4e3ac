#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Error.h"

namespace media {

inline constexpr const char* kCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
inline constexpr const char* kCaptureSessionPresetiFrame960x540 = "AVCaptureSessionPresetiFrame960x540";
inline constexpr const char* kMediaTypeVideo = "vide";

// A capture device: the camera. There is a default video device exactly when the device has
// a camera (Camera). It supports every preset unless a test narrows them.
class CaptureDevice {
public:
    static std::shared_ptr<CaptureDevice> defaultDeviceWithMediaType(const std::string& mediaType);

    bool supportsSessionPreset(const std::string& preset) const;
    // Tests: only these presets (none given: all).
    static void setSupportedPresets(std::optional<std::set<std::string>> presets);
};

class CaptureInput {
public:
    virtual ~CaptureInput() = default;
};

// The camera as a session's input.
class CaptureDeviceInput : public CaptureInput {
public:
    struct Made {
        std::shared_ptr<CaptureDeviceInput> input;
        fnd::MaybeError error;
    };
    static Made deviceInputWithDevice(const std::shared_ptr<CaptureDevice>& device);

    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
    const std::shared_ptr<CaptureDevice>& device() const { return device_; }

private:
    std::shared_ptr<CaptureDevice> device_;
};

}  // namespace media
