#pragma once

#include <memory>
#include <string>

#include "platform/media/location/Location.h"

namespace media {

// Something a map marks with a pin: where, and the texts of its callout (empty: none).
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual Coordinate coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

using AnnotationPtr = std::shared_ptr<Annotation>;

}  // namespace media
