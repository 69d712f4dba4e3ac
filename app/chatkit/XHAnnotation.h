/*
 * Holds the position, texts and region of a map pin, with one optional observer that setRadius()
 * calls. Coordinate and radius are copies taken from the region at creation, so each can later
 * change without the others following.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/location/CircularRegion.h"
#include "platform/media/map/Annotation.h"

// A pin with a callout for a circular region. Observers of "subtitle" hear before and after
// a radius change (the subtitle may be made from it).
class XHAnnotation : public media::Annotation {
public:
    using KeyObserver = std::function<void(const std::string& key, bool prior)>;

    XHAnnotation() = default;
    static std::shared_ptr<XHAnnotation> initWithCLRegion(std::shared_ptr<media::CircularRegion> newRegion,
                                                          std::string title, std::string subtitle);

    media::Coordinate coordinate() const override { return coordinate_; }
    // Moves the pin only; the region keeps its own centre.
    void setCoordinate(media::Coordinate c) { coordinate_ = c; }
    std::string title() const override { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    std::string subtitle() const override { return subtitle_; }
    // Stores the text without calling the observer.
    void setSubtitle(std::string s) { subtitle_ = std::move(s); }
    const std::shared_ptr<media::CircularRegion>& region() const { return region_; }
    // Replaces the region only; coordinate and radius stay as they were.
    void setRegion(std::shared_ptr<media::CircularRegion> r) { region_ = std::move(r); }
    double radius() const { return radius_; }
    void setRadius(double radius);

    // Holds a single observer: a new one replaces the last, and an empty one ends the calls.
    void setKeyObserver(KeyObserver observer) { observer_ = std::move(observer); }

private:
    media::Coordinate coordinate_;
    std::string title_;
    std::string subtitle_;
    std::shared_ptr<media::CircularRegion> region_;
    double radius_ = 0;
    KeyObserver observer_;
};

using XHAnnotationPtr = std::shared_ptr<XHAnnotation>;
