/*
 * Loads JSON seed files into a service's database and records in the meta table that this was
 * done. seedIfEmpty drives a first start: it runs the app's own seeding, then the parameter and
 * welcome imports, which can also be called on their own. Both go through readJsonFile, and errors
 * come back as values that end the run at the first failure. The imports write through the service
 * and its user accounts, under a lock the same thread may take again.
 */
#include "platform/backend/service/Seeder.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/store/Random.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/users/UserAccounts.h"
#include "platform/foundation/Paths.h"

namespace backend {

namespace {
fnd::Error invalid(const std::string& what) { return fnd::Error(errc::kInvalidJson, kBackendErrorDomain, what); }

// The app's part of the welcome account (StoreHooks::welcomeAccount), when it has one.
fnd::MaybeError appWelcome(Service& service, const std::string& userId) {
    const auto& store = service.serverCode().store;
    return store ? store->welcomeAccount(service, userId) : std::nullopt;
}
}  // namespace

std::pair<Json, fnd::MaybeError> Seeder::readJsonFile(const std::string& file) {
    auto bytes = fnd::paths::readFile(file);
    if (!bytes) return {Json(), invalid("cannot read " + file)};
    // With exceptions turned off, malformed text gives a discarded value, which must be tested
    // before use.
    auto json = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return {Json(), invalid("malformed JSON in " + file)};
    return {json, std::nullopt};
}

// An empty object passes, and values may be of any JSON type.
fnd::MaybeError Seeder::checkParameters(const Json& params) {
    if (!params.is_object()) return invalid("the parameter file holds no object");
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key().empty()) return invalid("a parameter without a name");
    return std::nullopt;
}

Result<Seeder::Imported> Seeder::importParameters(Service& service, const std::string& file) {
    auto [params, error] = readJsonFile(file);
    if (!error) error = checkParameters(params);
    if (error) return {{}, error};
    for (auto it = params.begin(); it != params.end(); ++it)
        if (auto e = service.setParameter(it.key(), it.value())) return {{}, e};
    // The upsert doesn't tell new names from known ones, so three parameters give {3, 0}.
    return {{params.size(), 0}, std::nullopt};
}

Result<Seeder::Welcome> Seeder::createWelcomeAccount(Service& service, const std::string& file,
                                                     const std::string& password) {
    auto [account, error] = readJsonFile(file);
    if (error) return {{}, error};
    // The order matters: indexing by key throws on an array or a string, so the object test comes
    // first.
    if (!account.is_object() || !account.contains("username") || !account["username"].is_string() ||
        account["username"].get<std::string>().empty())
        return {{}, invalid("the welcome file names no username")};
    // Held from the lookup to the last write, so no other writer can take the username in between.
    std::lock_guard lock(service.lock());
    // For an existing account only the file's username counts; its other fields are not applied.
    if (auto existing = service.users().findBy("username", account["username"].get<std::string>())) {
        if (auto e = appWelcome(service, existing->objectId)) return {{}, e};
        if (auto e = service.setWelcomeAccountId(existing->objectId)) return {{}, e};
        if (password.empty()) return {{existing->objectId, false, false}, std::nullopt};
        if (auto e = service.users().changePassword(existing->objectId, password, {})) return {{}, e};
        return {{existing->objectId, false, true}, std::nullopt};
    }
    std::string objectId = account.value("objectId", std::string());
    // The id goes to signUp as its own argument, not as a field of the account.
    account.erase("objectId");
    // Nobody signs in as the welcome account unless the operator gives it a password.
    account["password"] = password.empty() ? random::token() : password;
    auto session = service.users().signUp(account, objectId);
    if (session.error) return {{}, session.error};
    // Signing up opens a session that nobody here will use, so it is ended at once.
    if (auto e = service.users().endSession(session.value.token)) return {{}, e};
    if (auto e = appWelcome(service, session.value.user.objectId)) return {{}, e};
    if (auto e = service.setWelcomeAccountId(session.value.user.objectId)) return {{}, e};
    return {{session.value.user.objectId, true, !password.empty()}, std::nullopt};
}

fnd::MaybeError Seeder::seedIfEmpty(Service& service, const std::string& seedDir) {
    std::lock_guard lock(service.lock());
    {
        // The block closes the query before the writes below begin.
        auto stmt = service.db().prepare("SELECT value FROM meta WHERE key = 'seeded'");
        if (stmt.step()) return std::nullopt;
    }
    auto path = [&](const char* name) { return fnd::paths::join(seedDir, name); };
    if (const auto& store = service.serverCode().store)
        if (auto e = store->seed(service, seedDir)) return e;
    // A missing file is skipped, but one that is present and malformed fails the seeding.
    if (fnd::paths::fileExists(path("parameters.json")))
        if (auto e = importParameters(service, path("parameters.json")).error) return e;
    if (fnd::paths::fileExists(path("welcome.json")))
        if (auto e = createWelcomeAccount(service, path("welcome.json")).error) return e;
    // Written last, so a failed step leaves no mark and the next open tries again. Only the row's
    // presence is tested, not its time.
    return service.db().exec("INSERT OR REPLACE INTO meta (key, value) VALUES ('seeded', ?)", {service.now()});
}

}  // namespace backend
