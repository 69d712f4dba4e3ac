/*
 * Picks which of a class's own lists are left out of a record in an answer, list by list from the
 * schema's declarations and the include paths.
 */
#include "platform/backend/service/records/OwnLists.h"

#include <algorithm>

namespace backend::ownlists {

namespace {

bool startsAPath(const std::vector<std::string>& includes, const std::string& field) {
    return std::any_of(includes.begin(), includes.end(),
                       [&](const std::string& path) { return path.substr(0, path.find('.')) == field; });
}

}  // namespace

std::vector<std::string> leftOut(const Schema& schema, const std::string& className, Place place, bool own,
                                 const std::vector<std::string>& includes) {
    std::vector<std::string> out;
    for (const auto& list : schema.ownListsOf(className)) {
        const bool toIncluders = list.serves == Schema::ListServes::ownerAndIncluders;
        // An included record never gets these lists, even for its owner. With the include
        // "likes.user", another reader who asked for the record gets the list "likes" only if it
        // serves includers.
        const bool served = place == Place::asked && (own || (toIncluders && startsAPath(includes, list.key)));
        if (!served) out.emplace_back(list.key);
    }
    return out;
}

bool any(const Schema& schema, const std::string& className) { return !schema.ownListsOf(className).empty(); }

}  // namespace backend::ownlists
