/*
 * A layer that previews a capture session. It keeps the session alive and pulls the latest frame
 * at each draw().
 */
#pragma once

#include <memory>
#include <string>

#include "platform/media/capture/CaptureSession.h"
#include "platform/ui/view/LayerBase.h"

namespace media {

// draw() compares these names by their text.
inline constexpr const char* kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* kLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* kLayerVideoGravityResize = "AVLayerVideoGravityResize";

// Shows the newest frame of a session in its frame, scaled by its video gravity.
class CaptureVideoPreviewLayer : public ui::LayerBase {
public:
    // A null session is allowed: the layer then draws nothing.
    explicit CaptureVideoPreviewLayer(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {}

    const std::shared_ptr<CaptureSession>& session() const { return session_; }
    const std::string& videoGravity() const { return gravity_; }
    // Counts from the next draw(); a name other than the three above is drawn like ResizeAspect.
    void setVideoGravity(std::string g) { gravity_ = std::move(g); }

    void draw(ui::GraphicsContext& context) override;

private:
    std::shared_ptr<CaptureSession> session_;
    std::string gravity_ = kLayerVideoGravityResizeAspect;
};

}  // namespace media
