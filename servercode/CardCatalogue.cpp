/*
 * Checks a list of cards read from a JSON file and writes it into two catalogue classes. The
 * import reads and checks the file before it takes the service lock, then empties and refills both
 * classes in one transaction, committed at the end. The checks stop at the first fault and return
 * it as an error.
 */
#include "servercode/CardCatalogue.h"

#include <set>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"

namespace servercode::cards {

namespace {

using backend::Json;

fnd::Error invalid(const std::string& what) {
    return fnd::Error(backend::errc::kInvalidJson, backend::kBackendErrorDomain, what);
}

const char* const kCardTexts[] = {"cardName", "cardSkillName", "cardSkillDetail", "cardSkillResult", "cardSkillLevel"};

fnd::MaybeError checkCard(const Json& card, size_t index, std::set<int64_t>& numbers) {
    // Faults name the card by its place in the list, counted from 1, until its cardNo is known to
    // be good; from then on by that number.
    std::string where = "card " + std::to_string(index + 1);
    if (!card.is_object()) return invalid(where + " is not an object");
    auto integer = [&](const char* key) -> std::optional<int64_t> {
        auto it = card.find(key);
        // A value written with a fraction, such as 3.0, is turned away just like a missing key.
        if (it == card.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<int64_t>();
    };
    auto number = integer("cardNo");
    if (!number || *number <= 0) return invalid(where + ": cardNo must be a positive integer");
    where = "card " + std::to_string(*number);
    // The set is carried across the calls for one list, so the second card with the same number
    // fails the insert.
    if (!numbers.insert(*number).second) return invalid(where + " is listed twice");
    auto category = integer("cardSkillCategory");
    if (!category || *category < 1 || *category > 4) return invalid(where + ": cardSkillCategory must be 1, 2, 3 or 4");
    for (const char* key : kCardTexts) {
        auto it = card.find(key);
        if (it == card.end() || !it->is_string()) return invalid(where + ": " + key + " must be a text");
    }
    // Read only after the loop has shown that the key is there and holds a string.
    if (card["cardName"].get<std::string>().empty()) return invalid(where + ": cardName is empty");
    return std::nullopt;
}

}  // namespace

fnd::MaybeError check(const Json& cards) {
    if (!cards.is_array()) return invalid("the card file holds no list");
    if (cards.empty()) return invalid("the card file holds no card");
    std::set<int64_t> numbers;
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto e = checkCard(cards[i], i, numbers)) return e;
    return std::nullopt;
}

backend::Result<backend::Seeder::Imported> import(backend::Service& service, const std::string& file) {
    auto [cards, error] = backend::Seeder::readJsonFile(file);
    if (!error) error = check(cards);
    if (error) return {{}, error};
    backend::Seeder::Imported imported{cards.size(), 0};
    std::lock_guard lock(service.lock());
    backend::Transaction tx(service.db());
    for (const char* cls : {"TQConfig_Card", "TQConfig_Card_Review"}) {
        if (auto e = service.records().ensureClass(cls)) return {{}, e};
        // The count reported is that of one class, not the sum: 30 cards in each gives 30. The
        // second class is counted only when the first held none, so 0 and 40 give 40.
        if (imported.replaced == 0) {
            auto count = service.db().prepare(std::string("SELECT COUNT(*) FROM \"c_") + cls + "\"");
            if (count.step()) imported.replaced = static_cast<size_t>(count.columnInt(0));
        }
        if (auto e = service.db().exec(std::string("DELETE FROM \"c_") + cls + "\"")) return {{}, e};
        for (const auto& card : cards) {
            auto made = service.records().create(cls, card, service.now());
            if (made.error) return {{}, made.error};
        }
    }
    if (auto e = tx.commit()) return {{}, e};
    return {imported, std::nullopt};
}

}  // namespace servercode::cards
