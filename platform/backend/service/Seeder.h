#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace backend {

class Service;

// Fills a service from the seed files (cards.json, parameters.json, welcome.json) in a folder.
class Seeder {
public:
    // Everything, once: a database that was seeded before is left alone.
    static fnd::MaybeError seedIfEmpty(Service& service, const std::string& seedDir);

    // The card catalogue into both catalogue classes (replacing what was there).
    static fnd::MaybeError importCards(Service& service, const std::string& file);
    static fnd::MaybeError importParameters(Service& service, const std::string& file);
    // The operator's welcome account; an existing one is kept. Answers its object id.
    static std::pair<std::string, fnd::MaybeError> createWelcomeAccount(Service& service, const std::string& file,
                                                                        const std::string& password = {});
};

}  // namespace backend
