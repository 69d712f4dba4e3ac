#pragma once

#include <string>
#include <utility>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Error.h"

namespace backend {

class Service;

// Fills a service from the seed files in a folder: the app's own (StoreHooks::seed), then
// parameters.json and welcome.json. Every import checks its whole file before it changes anything.
class Seeder {
public:
    // Everything, once: a database that was seeded before is left alone.
    static fnd::MaybeError seedIfEmpty(Service& service, const std::string& seedDir);

    // An object of named parameters.
    static fnd::MaybeError checkParameters(const Json& params);

    // A seed file's JSON, or why it cannot be read.
    static std::pair<Json, fnd::MaybeError> readJsonFile(const std::string& file);

    struct Imported {
        size_t count = 0;     // records or parameters written
        size_t replaced = 0;  // records that were there before
    };
    // Sets every parameter of the file; parameters it does not name are kept.
    static Result<Imported> importParameters(Service& service, const std::string& file);

    struct Welcome {
        std::string objectId;
        bool created = false;      // false: the account existed
        bool passwordSet = false;  // a password was given and now opens the account
    };
    // The operator's welcome account; an existing one is kept, and takes `password` when one
    // is given. A new one without a password cannot be signed in to. The app's server code
    // adds its part (StoreHooks::welcomeAccount) to a new account and an existing one alike.
    static Result<Welcome> createWelcomeAccount(Service& service, const std::string& file,
                                                const std::string& password = {});
};

}  // namespace backend
