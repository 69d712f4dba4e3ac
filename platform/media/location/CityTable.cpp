/*
 * Turns a JSON list of cities into an in-memory table and answers which city, or at least which
 * country, a position belongs to. Loading falls back to defaults on bad input, so the caller gets
 * a table that may be empty but is never null. A lookup measures the distance to every city and
 * then applies two radii to the nearest one.
 */
#include "platform/media/location/CityTable.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Singletons.h"

namespace media {

namespace {
// Held in the registry so that tests start from the file each time.
struct SharedCityTable {
    std::shared_ptr<const CityTable> table = CityTable::load(fnd::paths::resource("geo/cities.json"));
};
}  // namespace

std::shared_ptr<const CityTable> CityTable::shared() { return fnd::Singletons::shared<SharedCityTable>()->table; }

std::shared_ptr<CityTable> CityTable::load(const std::string& path) {
    auto table = std::make_shared<CityTable>();
    if (path.empty()) return table;
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return table;
    // The last argument turns exceptions off: malformed text gives a discarded value, which
    // is_object() rejects.
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!json.is_object()) return table;
    // The file holds kilometres, the table metres: 50 becomes 50000.
    if (json.contains("radius_km") && json["radius_km"].is_number()) table->radius_ = json["radius_km"].get<double>() * 1000;
    if (json.contains("country_radius_km") && json["country_radius_km"].is_number())
        table->countryRadius_ = json["country_radius_km"].get<double>() * 1000;
    if (!json.contains("cities") || !json["cities"].is_array()) return table;
    for (const auto& entry : json["cities"]) {
        if (!entry.is_object()) continue;
        auto text = [&](const char* key) {
            return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>() : std::string();
        };
        // A missing or non-numeric coordinate drops this entry alone; the rest of the list still
        // loads.
        if (!entry.contains("lat") || !entry["lat"].is_number() || !entry.contains("lon") || !entry["lon"].is_number())
            continue;
        City city{text("name"), text("english"), text("country"),
                  Coordinate{entry["lat"].get<double>(), entry["lon"].get<double>()}};
        if (city.name.empty() || !city.coordinate.isValid()) continue;
        table->cities_.push_back(std::move(city));
    }
    return table;
}

CityTable::Match CityTable::lookup(Coordinate c) const {
    Match match;
    // Negative means no city seen yet, as a distance cannot be below zero.
    double best = -1;
    for (const auto& city : cities_) {
        double d = distanceMetres(c, city.coordinate);
        if (best < 0 || d < best) {
            best = d;
            // Points into cities_, so a Match must not outlive its table.
            match.nearest = &city;
        }
    }
    // With the default radii, a nearest city 30 km away fills both fields, one 200 km away fills
    // nearest alone, and one 700 km away fills neither.
    if (best < 0 || best > countryRadius_) return Match{};
    if (best <= radius_) match.city = match.nearest;
    return match;
}

std::optional<std::string> countryName(const std::string& isoCode) {
    static const std::map<std::string, std::string> kNames = {
        {"CN", "中国"}, {"HK", "中国香港"}, {"MO", "中国澳门"}, {"TW", "中国台湾"}, {"JP", "日本"},
        {"KR", "韩国"}, {"SG", "新加坡"},   {"TH", "泰国"},     {"AU", "澳大利亚"}, {"GB", "英国"},
        {"FR", "法国"}, {"DE", "德国"},     {"RU", "俄罗斯"},   {"US", "美国"},     {"CA", "加拿大"}};
    auto it = kNames.find(isoCode);
    if (it == kNames.end()) return std::nullopt;
    return it->second;
}

}  // namespace media
