/*
 * Reads a JSON array into card entries, in the order of the file. A file that cannot be read or
 * parsed, or holds no array, gives an empty list; an item without a whole-number cardNo is
 * skipped, and other fields that are absent or of another type keep their defaults.
 */
#include "tools/resgen/CardCatalogue.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Paths.h"

namespace resgen {

std::vector<CardEntry> loadCards(const std::string& path) {
    std::vector<CardEntry> cards;
    auto bytes = fnd::paths::readFile(path);
    if (!bytes) return cards;
    // With exceptions switched off, broken text yields a discarded value, which is_array() then
    // rejects.
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!json.is_array()) return cards;
    for (const auto& item : json) {
        // The object test comes first because value() throws on other types.
        if (!item.is_object() || !item.value("cardNo", nlohmann::json()).is_number_integer()) continue;
        CardEntry card;
        card.cardNo = item["cardNo"].get<int64_t>();
        if (auto it = item.find("cardName"); it != item.end() && it->is_string()) card.cardName = *it;
        if (auto it = item.find("cardSkillCategory"); it != item.end() && it->is_number_integer())
            card.skillCategory = it->get<int64_t>();
        if (auto it = item.find("cardSkillResult"); it != item.end() && it->is_string()) card.skillResult = *it;
        if (auto it = item.find("cardSkillLevel"); it != item.end() && it->is_string()) {
            const std::string& level = it->get_ref<const std::string&>();
            // The level is stored as text: "3" becomes 3, and anything but "2" or "3" stays at 1.
            if (level == "2" || level == "3") card.level = level[0] - '0';
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

}  // namespace resgen
