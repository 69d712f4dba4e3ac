#include "platform/backend/service/Seeder.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Random.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/UserAccounts.h"
#include "platform/foundation/Paths.h"

namespace backend {

namespace {
std::pair<Json, fnd::MaybeError> readJson(const std::string& file) {
    auto bytes = fnd::paths::readFile(file);
    if (!bytes) return {Json(), fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "cannot read " + file)};
    auto json = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return {Json(), fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "malformed JSON in " + file)};
    return {json, std::nullopt};
}
}  // namespace

fnd::MaybeError Seeder::importCards(Service& service, const std::string& file) {
    auto [cards, error] = readJson(file);
    if (error) return error;
    if (!cards.is_array()) return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "the card file holds no list");
    std::lock_guard lock(service.lock());
    Transaction tx(service.db());
    for (const char* cls : {"TQConfig_Card", "TQConfig_Card_Review"}) {
        if (auto e = service.records().ensureClass(cls)) return e;
        service.db().exec(std::string("DELETE FROM \"c_") + cls + "\"");
        for (const auto& card : cards) {
            if (!card.is_object()) continue;
            auto made = service.records().create(cls, card, service.now());
            if (made.error) return made.error;
        }
    }
    return tx.commit();
}

fnd::MaybeError Seeder::importParameters(Service& service, const std::string& file) {
    auto [params, error] = readJson(file);
    if (error) return error;
    if (!params.is_object()) return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "the parameter file holds no object");
    for (auto it = params.begin(); it != params.end(); ++it)
        if (auto e = service.setParameter(it.key(), it.value())) return e;
    return std::nullopt;
}

std::pair<std::string, fnd::MaybeError> Seeder::createWelcomeAccount(Service& service, const std::string& file,
                                                                     const std::string& password) {
    auto [account, error] = readJson(file);
    if (error) return {"", error};
    if (!account.is_object() || !account.contains("username"))
        return {"", fnd::Error(errc::kInvalidJson, kBackendErrorDomain, "the welcome file names no username")};
    std::lock_guard lock(service.lock());
    if (auto existing = service.users().findBy("username", account["username"].get<std::string>()))
        return {existing->objectId, std::nullopt};
    std::string objectId = account.value("objectId", std::string());
    account.erase("objectId");
    // Nobody signs in as the welcome account unless the operator gives it a password.
    account["password"] = password.empty() ? random::token() : password;
    auto session = service.users().signUp(account, objectId);
    if (session.error) return {"", session.error};
    service.users().endSession(session.value.token);
    return {session.value.user.objectId, std::nullopt};
}

fnd::MaybeError Seeder::seedIfEmpty(Service& service, const std::string& seedDir) {
    std::lock_guard lock(service.lock());
    {
        auto stmt = service.db().prepare("SELECT value FROM meta WHERE key = 'seeded'");
        if (stmt.step()) return std::nullopt;
    }
    auto path = [&](const char* name) { return fnd::paths::join(seedDir, name); };
    if (fnd::paths::fileExists(path("cards.json")))
        if (auto e = importCards(service, path("cards.json"))) return e;
    if (fnd::paths::fileExists(path("parameters.json")))
        if (auto e = importParameters(service, path("parameters.json"))) return e;
    if (fnd::paths::fileExists(path("welcome.json")))
        if (auto e = createWelcomeAccount(service, path("welcome.json")).second) return e;
    return service.db().exec("INSERT OR REPLACE INTO meta (key, value) VALUES ('seeded', ?)", {service.now()});
}

}  // namespace backend
