/*
 * Draws a plain map of grid lines, pins with callouts and a scale bar, and animates moves between
 * regions. setRegion() stores the start and the goal; displayedRegion() works out from them and
 * the clock what is shown at this moment, and drawing and convertCoordinate() build on that. The
 * timer asks for redraws and ends the animation, but does not itself move the region. scaleFor()
 * supplies the one scale that keeps grid, pins and bar in agreement.
 */
#include "platform/media/map/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextLayout.h"

namespace media {

namespace {

constexpr double kFrameInterval = 1.0 / 60;
const ui::Color kGround = ui::Color::rgb(238, 235, 226);
const ui::Color kGridLine = ui::Color::rgb(214, 209, 196);
const ui::Color kPin = ui::Color::rgb(214, 48, 49);

double clockNow() { return fnd::Clock::shared().monotonic(); }

// 1, 2 or 5 times a power of ten, the largest not above `value`.
double niceStep(double value) {
    // Written as a negation so that NaN is caught too; zero and negative values have no usable
    // logarithm.
    if (!(value > 0)) return 1;
    double power = std::pow(10.0, std::floor(std::log10(value)));
    // For 0.37 the power is 0.1: 0.5 is too large, so the result is 0.2.
    for (double m : {5.0, 2.0, 1.0})
        if (m * power <= value) return m * power;
    return power;
}

// Slow at both ends: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }

CoordinateRegion between(const CoordinateRegion& a, const CoordinateRegion& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    CoordinateRegion r;
    r.center = {mix(a.center.latitude, b.center.latitude), mix(a.center.longitude, b.center.longitude)};
    r.span = {mix(a.span.latitudeDelta, b.span.latitudeDelta), mix(a.span.longitudeDelta, b.span.longitudeDelta)};
    return r;
}

std::string distanceText(double metres) {
    char text[32];
    if (metres >= 1000) std::snprintf(text, sizeof text, "%g km", metres / 1000);
    else std::snprintf(text, sizeof text, "%g m", metres);
    return text;
}

// Metres per point when `region` is shown in `size`: the whole region fits, same scale both ways.
double scaleFor(const CoordinateRegion& region, ui::Size size) {
    double tall = region.span.latitudeDelta * metresPerDegreeLatitude();
    double wide = region.span.longitudeDelta * metresPerDegreeLongitude(region.center.latitude);
    // A view without an area would divide by zero below, so it gets a scale of 1.
    if (size.width <= 0 || size.height <= 0) return 1;
    // The larger need wins, and the other direction then shows more than was asked: 1000 m each
    // way in 100 by 200 points needs 10 across and 5 down, so 10 is used and 2000 m are visible
    // from top to bottom.
    return std::max(tall / size.height, wide / size.width);
}

}  // namespace

MapView::MapView(ui::Rect frame) : ui::View(frame) {
    target_.center = {0, 0};
    target_.span = {170, 360};
    from_ = target_;
    setBackgroundColor(kGround);
    setClipsToBounds(true);
}

MapView::~MapView() {
    // The timer repeats until it is invalidated.
    if (timer_) timer_->invalidate();
}

CoordinateRegion MapView::displayedRegion() const {
    if (!animating_) return target_;
    // The clamp holds the goal steady between the end of the animation time and the tick that
    // clears animating_.
    double t = std::clamp((clockNow() - animationStart_) / kAnimationDuration, 0.0, 1.0);
    return between(from_, target_, easeInOut(t));
}

void MapView::setRegion(CoordinateRegion region, bool animated) {
    if (!region.isValid()) return;
    // Must come before the fields below change, as displayedRegion() reads them. A call in the
    // middle of an animation thus starts from what is on screen, without a jump.
    from_ = displayedRegion();
    target_ = region;
    animating_ = animated;
    // An animation cut short never reaches its last tick, so the delegate hears nothing of it.
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (animated) {
        animationStart_ = clockNow();
        // The view has to be owned by a shared_ptr; otherwise this is empty and tick() never runs.
        std::weak_ptr<ui::View> weak = weak_from_this();
        timer_ = fnd::Timer::scheduled(kFrameInterval, true, [weak] {
            if (auto self = std::static_pointer_cast<MapView>(weak.lock())) self->tick();
        });
    } else if (auto d = delegate_.lock()) {
        // Without animation the delegate is told inside this call; with it, from the last tick.
        d->regionDidChangeAnimated(*this, false);
    }
    setNeedsDisplay();
}

void MapView::tick() {
    // Comes before the time check so that the last tick also redraws, with the goal region.
    setNeedsDisplay();
    if (clockNow() - animationStart_ < kAnimationDuration) return;
    animating_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    // Called last, when the animation state is settled, so the delegate may start another move
    // from here.
    if (auto d = delegate_.lock()) d->regionDidChangeAnimated(*this, true);
}

void MapView::addAnnotation(AnnotationPtr annotation) {
    if (!annotation) return;
    annotations_.push_back(std::move(annotation));
    setNeedsDisplay();
}

void MapView::removeAnnotation(const AnnotationPtr& annotation) {
    // Compares pointers and removes all matches, so an annotation added twice goes completely.
    std::erase(annotations_, annotation);
    setNeedsDisplay();
}

double MapView::metresPerPoint() const { return scaleFor(displayedRegion(), bounds().size); }

ui::Point MapView::convertCoordinate(Coordinate c) const {
    auto shown = displayedRegion();
    double k = scaleFor(shown, bounds().size);
    // Degrees become metres, then points from the middle of the view. The centre's latitude sets
    // the longitude scale for the whole map, which keeps meridians vertical. North is subtracted
    // below because y grows downwards: at 100 m per point, 0.1 degrees north lies 111.32 points
    // above the middle.
    double east = (c.longitude - shown.center.longitude) * metresPerDegreeLongitude(shown.center.latitude);
    double north = (c.latitude - shown.center.latitude) * metresPerDegreeLatitude();
    auto b = bounds();
    return {b.x() + b.width() / 2 + east / k, b.y() + b.height() / 2 - north / k};
}

void MapView::drawRect(ui::GraphicsContext& context, ui::Rect) {
    auto b = bounds();
    context.setFillColor(kGround);
    context.fillRect(b);
    auto shown = displayedRegion();
    drawGrid(context, shown);
    // Later drawing covers earlier drawing: a callout hides pins added before its own, and the
    // scale bar stays on top.
    for (const auto& a : annotations_) drawPin(context, *a);
    drawScale(context);
}

void MapView::drawGrid(ui::GraphicsContext& context, const CoordinateRegion& shown) const {
    auto b = bounds();
    double k = scaleFor(shown, b.size);
    // Degrees visible each way, then a line every "nice" step giving four or more lines.
    double latVisible = b.height() * k / metresPerDegreeLatitude();
    // Taken from the scale rather than the region's span, as one direction usually shows more than
    // the span.
    double lonVisible = b.width() * k / metresPerDegreeLongitude(shown.center.latitude);
    context.setStrokeColor(kGridLine);
    context.setLineWidth(1);
    // With 1 degree visible, a quarter is 0.25 and the step becomes 0.2.
    double latStep = niceStep(latVisible / 4);
    double top = shown.center.latitude + latVisible / 2;
    // Starts at the multiple of the step at or below the bottom edge, so lines stay on round
    // degrees while the map moves.
    for (double lat = std::floor((shown.center.latitude - latVisible / 2) / latStep) * latStep; lat <= top; lat += latStep) {
        double y = convertCoordinate({lat, shown.center.longitude}).y;
        context.strokeLine({b.minX(), y}, {b.maxX(), y});
    }
    double lonStep = niceStep(lonVisible / 4);
    double right = shown.center.longitude + lonVisible / 2;
    for (double lon = std::floor((shown.center.longitude - lonVisible / 2) / lonStep) * lonStep; lon <= right; lon += lonStep) {
        double x = convertCoordinate({shown.center.latitude, lon}).x;
        context.strokeLine({x, b.minY()}, {x, b.maxY()});
    }
}

void MapView::drawScale(ui::GraphicsContext& context) const {
    auto b = bounds();
    double k = metresPerPoint();
    // The bar takes at most a quarter of the width: 320 points at 100 m per point allow 8000 m,
    // which becomes 5 km and a bar of 50 points.
    double metres = niceStep(b.width() / 4 * k);
    double length = metres / k;
    ui::Point start{b.minX() + 12, b.maxY() - 14};
    context.setStrokeColor(ui::Color::darkGray());
    context.setLineWidth(2);
    context.strokeLine(start, {start.x + length, start.y});
    context.strokeLine({start.x, start.y - 4}, {start.x, start.y + 1});
    context.strokeLine({start.x + length, start.y - 4}, {start.x + length, start.y + 1});
    context.drawTextAt(distanceText(metres), {start.x, start.y - 18}, ui::Font::systemFont(11), ui::Color::darkGray());
}

void MapView::drawPin(ui::GraphicsContext& context, const Annotation& annotation) const {
    auto c = annotation.coordinate();
    if (!c.isValid()) return;
    auto p = convertCoordinate(c);
    // The pin's point touches the coordinate; its head sits above.
    context.setStrokeColor(ui::Color::darkGray());
    context.setLineWidth(2);
    context.strokeLine(p, {p.x, p.y - 22});
    context.setFillColor(kPin);
    context.fillEllipse({p.x - 7, p.y - 34, 14, 14});
    context.setFillColor(ui::Color{0, 0, 0, 0.25});
    context.fillEllipse({p.x - 3, p.y - 1.5, 6, 3});

    std::string title = annotation.title(), subtitle = annotation.subtitle();
    if (title.empty() && subtitle.empty()) return;
    auto titleFont = ui::Font::boldSystemFont(14);
    auto subtitleFont = ui::Font::systemFont(12);
    // The 20 points taken off here return as padding in w, so the bubble is no wider than the view
    // unless the minimum of 60 applies.
    double maxWidth = std::max(60.0, bounds().width() - 20);
    ui::Size t = title.empty() ? ui::Size{} : ui::textSize(title, titleFont, {maxWidth, 0}, ui::LineBreakMode::TruncateTail, 1);
    ui::Size s = subtitle.empty() ? ui::Size{} : ui::textSize(subtitle, subtitleFont, {maxWidth, 0}, ui::LineBreakMode::TruncateTail, 1);
    double w = std::min(maxWidth, std::max(t.width, s.width)) + 20;
    double h = t.height + s.height + 14;
    // The bubble ends 42 points above the coordinate, 8 above the top of the pin's head.
    ui::Rect bubble{p.x - w / 2, p.y - 42 - h, w, h};
    context.setFillColor(ui::Color::whiteColor());
    context.fillPath(ui::BezierPath::roundedRect(bubble, 8));
    double y = bubble.y() + 7;
    if (!title.empty()) {
        context.drawText(title, {bubble.x() + 10, y, w - 20, t.height}, titleFont, ui::Color::black(),
                         ui::TextAlignment::Center, ui::LineBreakMode::TruncateTail, 1);
        // Without a title y stays put, and the subtitle takes the first row.
        y += t.height;
    }
    if (!subtitle.empty())
        context.drawText(subtitle, {bubble.x() + 10, y, w - 20, s.height}, subtitleFont, ui::Color::darkGray(),
                         ui::TextAlignment::Center, ui::LineBreakMode::TruncateTail, 1);
}

}  // namespace media
