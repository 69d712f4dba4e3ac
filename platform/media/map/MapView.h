#pragma once

#include <memory>
#include <vector>

#include "platform/media/map/Annotation.h"
#include "platform/media/map/CoordinateRegion.h"
#include "platform/ui/view/View.h"

namespace fnd {
class Timer;
}

namespace media {

class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void regionDidChangeAnimated(MapView& /*map*/, bool /*animated*/) {}
};

// A map drawn by ourselves, without tiles: a neutral ground with a grid of latitude and
// longitude lines, a scale bar, and a pin with its callout (title, subtitle) for each
// annotation. The region keeps the same scale across and down (no distortion): the view
// shows at least the region asked for.
class MapView : public ui::View {
public:
    static constexpr double kAnimationDuration = 0.3;

    explicit MapView(ui::Rect frame = {});
    ~MapView() override;

    void setDelegate(std::weak_ptr<MapViewDelegate> d) { delegate_ = std::move(d); }

    // The region last asked for; while an animation runs the map is still on its way there.
    CoordinateRegion region() const { return target_; }
    CoordinateRegion displayedRegion() const;
    void setRegion(CoordinateRegion region, bool animated);
    // An invalid region (bad centre, empty span) is ignored.

    void addAnnotation(AnnotationPtr annotation);
    void removeAnnotation(const AnnotationPtr& annotation);
    const std::vector<AnnotationPtr>& annotations() const { return annotations_; }

    // Where a coordinate lies in the view's own coordinates (the displayed region).
    ui::Point convertCoordinate(Coordinate c) const;
    // Metres one point stands for.
    double metresPerPoint() const;

    void drawRect(ui::GraphicsContext& context, ui::Rect rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    void tick();
    void drawGrid(ui::GraphicsContext& context, const CoordinateRegion& shown) const;
    void drawScale(ui::GraphicsContext& context) const;
    void drawPin(ui::GraphicsContext& context, const Annotation& annotation) const;

    std::weak_ptr<MapViewDelegate> delegate_;
    std::vector<AnnotationPtr> annotations_;
    CoordinateRegion from_;
    CoordinateRegion target_;
    double animationStart_ = 0;
    bool animating_ = false;
    std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace media
