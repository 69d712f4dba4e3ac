#pragma once

#include <string>
#include <utility>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/sdk/Result.h"
#include "platform/foundation/Error.h"

namespace backend {

class Service;

// Fills a service from the seed files (cards.json, parameters.json, welcome.json) in a folder.
// Every import checks its whole file before it changes anything.
class Seeder {
public:
    // Everything, once: a database that was seeded before is left alone.
    static fnd::MaybeError seedIfEmpty(Service& service, const std::string& seedDir);

    // A catalogue is a non-empty list of card objects, each with the fields devices read
    // (cardNo unique and positive, cardSkillCategory 1-4, the texts as strings).
    static fnd::MaybeError checkCards(const Json& cards);
    // An object of named parameters.
    static fnd::MaybeError checkParameters(const Json& params);

    struct Imported {
        size_t count = 0;     // cards or parameters written
        size_t replaced = 0;  // cards that were there before
    };
    // The card catalogue into both catalogue classes, replacing what was there.
    static Result<Imported> importCards(Service& service, const std::string& file);
    // Sets every parameter of the file; parameters it does not name are kept.
    static Result<Imported> importParameters(Service& service, const std::string& file);

    struct Welcome {
        std::string objectId;
        bool created = false;      // false: the account existed
        bool passwordSet = false;  // a password was given and now opens the account
    };
    // The operator's welcome account; an existing one is kept, and takes `password` when one
    // is given. A new one without a password cannot be signed in to.
    static Result<Welcome> createWelcomeAccount(Service& service, const std::string& file,
                                                const std::string& password = {});
};

}  // namespace backend
