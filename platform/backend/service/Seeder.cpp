#include "platform/backend/service/Seeder.h"

#include <set>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Random.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/UserAccounts.h"
#include "platform/foundation/Paths.h"

namespace backend {

namespace {
fnd::Error invalid(const std::string& what) { return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, what); }

std::pair<Json, fnd::MaybeError> readJson(const std::string& file) {
    auto bytes = fnd::paths::readFile(file);
    if (!bytes) return {Json(), invalid("cannot read " + file)};
    auto json = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return {Json(), invalid("malformed JSON in " + file)};
    return {json, std::nullopt};
}

const char* const kCardTexts[] = {"cardName", "cardSkillName", "cardSkillDetail", "cardSkillResult", "cardSkillLevel"};

fnd::MaybeError checkCard(const Json& card, size_t index, std::set<int64_t>& numbers) {
    std::string where = "card " + std::to_string(index + 1);
    if (!card.is_object()) return invalid(where + " is not an object");
    auto integer = [&](const char* key) -> std::optional<int64_t> {
        auto it = card.find(key);
        if (it == card.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<int64_t>();
    };
    auto number = integer("cardNo");
    if (!number || *number <= 0) return invalid(where + ": cardNo must be a positive integer");
    where = "card " + std::to_string(*number);
    if (!numbers.insert(*number).second) return invalid(where + " is listed twice");
    auto category = integer("cardSkillCategory");
    if (!category || *category < 1 || *category > 4) return invalid(where + ": cardSkillCategory must be 1, 2, 3 or 4");
    for (const char* key : kCardTexts) {
        auto it = card.find(key);
        if (it == card.end() || !it->is_string()) return invalid(where + ": " + key + " must be a text");
    }
    if (card["cardName"].get<std::string>().empty()) return invalid(where + ": cardName is empty");
    return std::nullopt;
}

// Every account carries an empty effects record that others' skills write to; devices make
// their own at start-up, but the welcome account never starts the app.
fnd::MaybeError giveEffectsRecord(Service& service, const std::string& userId) {
    auto user = service.records().get("_User", userId);
    if (!user) return invalid("no account " + userId);
    auto it = user->fields.find("skillProperty");
    if (it != user->fields.end() && it->is_object() && it->contains("objectId")) return std::nullopt;
    Transaction tx(service.db());
    auto effects = service.records().create("TQSkillProperty", Json::object(), service.now());
    if (effects.error) return effects.error;
    Json link{{"skillProperty",
               Json{{"__type", "Pointer"}, {"className", "TQSkillProperty"}, {"objectId", effects.value.objectId}}}};
    if (auto updated = service.records().update("_User", userId, link, service.now()); updated.error)
        return updated.error;
    return tx.commit();
}
}  // namespace

fnd::MaybeError Seeder::checkCards(const Json& cards) {
    if (!cards.is_array()) return invalid("the card file holds no list");
    if (cards.empty()) return invalid("the card file holds no card");
    std::set<int64_t> numbers;
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto e = checkCard(cards[i], i, numbers)) return e;
    return std::nullopt;
}

fnd::MaybeError Seeder::checkParameters(const Json& params) {
    if (!params.is_object()) return invalid("the parameter file holds no object");
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key().empty()) return invalid("a parameter without a name");
    return std::nullopt;
}

Result<Seeder::Imported> Seeder::importCards(Service& service, const std::string& file) {
    auto [cards, error] = readJson(file);
    if (!error) error = checkCards(cards);
    if (error) return {{}, error};
    Imported imported{cards.size(), 0};
    std::lock_guard lock(service.lock());
    Transaction tx(service.db());
    for (const char* cls : {"TQConfig_Card", "TQConfig_Card_Review"}) {
        if (auto e = service.records().ensureClass(cls)) return {{}, e};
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

Result<Seeder::Imported> Seeder::importParameters(Service& service, const std::string& file) {
    auto [params, error] = readJson(file);
    if (!error) error = checkParameters(params);
    if (error) return {{}, error};
    for (auto it = params.begin(); it != params.end(); ++it)
        if (auto e = service.setParameter(it.key(), it.value())) return {{}, e};
    return {{params.size(), 0}, std::nullopt};
}

Result<Seeder::Welcome> Seeder::createWelcomeAccount(Service& service, const std::string& file,
                                                     const std::string& password) {
    auto [account, error] = readJson(file);
    if (error) return {{}, error};
    if (!account.is_object() || !account.contains("username") || !account["username"].is_string() ||
        account["username"].get<std::string>().empty())
        return {{}, invalid("the welcome file names no username")};
    std::lock_guard lock(service.lock());
    if (auto existing = service.users().findBy("username", account["username"].get<std::string>())) {
        // An account seeded before it had an effects record gets one now.
        if (auto e = giveEffectsRecord(service, existing->objectId)) return {{}, e};
        if (auto e = service.setWelcomeAccountId(existing->objectId)) return {{}, e};
        if (password.empty()) return {{existing->objectId, false, false}, std::nullopt};
        if (auto e = service.users().changePassword(existing->objectId, password, {})) return {{}, e};
        return {{existing->objectId, false, true}, std::nullopt};
    }
    std::string objectId = account.value("objectId", std::string());
    account.erase("objectId");
    // Nobody signs in as the welcome account unless the operator gives it a password.
    account["password"] = password.empty() ? random::token() : password;
    auto session = service.users().signUp(account, objectId);
    if (session.error) return {{}, session.error};
    if (auto e = service.users().endSession(session.value.token)) return {{}, e};
    if (auto e = giveEffectsRecord(service, session.value.user.objectId)) return {{}, e};
    if (auto e = service.setWelcomeAccountId(session.value.user.objectId)) return {{}, e};
    return {{session.value.user.objectId, true, !password.empty()}, std::nullopt};
}

fnd::MaybeError Seeder::seedIfEmpty(Service& service, const std::string& seedDir) {
    std::lock_guard lock(service.lock());
    {
        auto stmt = service.db().prepare("SELECT value FROM meta WHERE key = 'seeded'");
        if (stmt.step()) return std::nullopt;
    }
    auto path = [&](const char* name) { return fnd::paths::join(seedDir, name); };
    if (fnd::paths::fileExists(path("cards.json")))
        if (auto e = importCards(service, path("cards.json")).error) return e;
    if (fnd::paths::fileExists(path("parameters.json")))
        if (auto e = importParameters(service, path("parameters.json")).error) return e;
    if (fnd::paths::fileExists(path("welcome.json")))
        if (auto e = createWelcomeAccount(service, path("welcome.json")).error) return e;
    return service.db().exec("INSERT OR REPLACE INTO meta (key, value) VALUES ('seeded', ?)", {service.now()});
}

}  // namespace backend
