#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/location/Location.h"

namespace media {

// The bundled table of cities (resources/geo/cities.json) behind reverse geocoding.
class CityTable {
public:
    struct City {
        std::string name;     // as the device shows it ("北京市")
        std::string english;
        std::string country;  // ISO code
        Coordinate coordinate;
    };
    struct Match {
        const City* city = nullptr;  // within the city radius
        const City* nearest = nullptr;  // within the country radius
    };

    static std::shared_ptr<const CityTable> shared();
    // An empty table when the file is missing or malformed.
    static std::shared_ptr<CityTable> load(const std::string& path);

    Match lookup(Coordinate c) const;
    const std::vector<City>& cities() const { return cities_; }
    double radiusMetres() const { return radius_; }

private:
    std::vector<City> cities_;
    double radius_ = 50000;
    double countryRadius_ = 600000;
};

// Chinese name of a country by ISO code (nothing for codes the table does not know).
std::optional<std::string> countryName(const std::string& isoCode);

}  // namespace media
