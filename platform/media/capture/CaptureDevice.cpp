/*
 * Finds the camera, tells which presets it takes and wraps it as a session input. The preset
 * limits sit in one shared object, so a change also reaches devices made earlier.
 */
#include "platform/media/capture/CaptureDevice.h"

#include "platform/foundation/Singletons.h"
#include "platform/media/photos/Camera.h"

namespace media {

namespace {
struct PresetLimits {
    // No value means no limit; an empty set refuses every preset.
    std::optional<std::set<std::string>> presets;
};
}  // namespace

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithMediaType(const std::string& mediaType) {
    if (mediaType != kMediaTypeVideo || !Camera::shared()->isAvailable()) return nullptr;
    return std::make_shared<CaptureDevice>();
}

bool CaptureDevice::supportsSessionPreset(const std::string& preset) const {
    const auto& presets = fnd::Singletons::shared<PresetLimits>()->presets;
    return !presets || presets->count(preset) != 0;
}

void CaptureDevice::setSupportedPresets(std::optional<std::set<std::string>> presets) {
    fnd::Singletons::shared<PresetLimits>()->presets = std::move(presets);
}

CaptureDeviceInput::Made CaptureDeviceInput::deviceInputWithDevice(const std::shared_ptr<CaptureDevice>& device) {
    // Takes the null that defaultDeviceWithMediaType() gives without a camera, so a caller can
    // pass its result straight on.
    if (!device) return {nullptr, fnd::Error(-11814, "AVFoundationErrorDomain", "no capture device")};
    return {std::make_shared<CaptureDeviceInput>(device), std::nullopt};
}

}  // namespace media
