#pragma once

#include <optional>
#include <string>

#include "platform/media/location/Location.h"

namespace media {

// A place found for a position. The city is `locality`; far from any known city it is absent.
class Placemark {
public:
    Placemark() = default;
    Placemark(Location location, std::optional<std::string> locality, std::optional<std::string> isoCountryCode,
              std::optional<std::string> country)
        : location_(location), locality_(std::move(locality)), isoCountryCode_(std::move(isoCountryCode)),
          country_(std::move(country)) {}

    const Location& location() const { return location_; }
    const std::optional<std::string>& locality() const { return locality_; }
    // Two capital letters ("CN", "JP").
    const std::optional<std::string>& ISOcountryCode() const { return isoCountryCode_; }
    const std::optional<std::string>& country() const { return country_; }
    // The most specific name known: the city, else the country.
    std::optional<std::string> name() const { return locality_ ? locality_ : country_; }

private:
    Location location_;
    std::optional<std::string> locality_;
    std::optional<std::string> isoCountryCode_;
    std::optional<std::string> country_;
};

}  // namespace media
