/*
 * Decides which list fields of a record an answer leaves out, from one table of classes and
 * fields. leftOut() names them for a given reader and place, and any() tells whether a class has
 * such lists at all.
 */
#include "platform/backend/service/OwnLists.h"

#include <algorithm>

#include "platform/backend/service/FieldOps.h"

namespace backend::ownlists {

namespace {

struct List {
    const char* className;
    const char* field;
    bool servesReaders;  // else its owner alone
};

// The app's record model: a user's record is his own.
constexpr List kLists[] = {
    {"_User", "followChannels", false},
    {"_User", "convArray", false},
    {"_User", "activityArray", true},
};

bool startsAPath(const std::vector<std::string>& includes, const std::string& field) {
    // Compares the part before the first dot: activityArray.channel starts at activityArray.
    // Without a dot, substr takes the whole path.
    return std::any_of(includes.begin(), includes.end(),
                       [&](const std::string& path) { return path.substr(0, path.find('.')) == field; });
}

}  // namespace

std::vector<std::string> leftOut(const std::string& className, Place place, bool own,
                                 const std::vector<std::string>& includes) {
    std::vector<std::string> out;
    for (const auto& list : kLists) {
        if (!fieldops::sameClass(className, list.className)) continue;
        // Outside Place::asked even the owner goes without. When asked, he gets every list;
        // another reader gets activityArray alone, and only if an include path starts there.
        const bool served = place == Place::asked && (own || (list.servesReaders && startsAPath(includes, list.field)));
        if (!served) out.emplace_back(list.field);
    }
    return out;
}

bool any(const std::string& className) {
    return std::any_of(std::begin(kLists), std::end(kLists),
                       [&](const List& list) { return fieldops::sameClass(className, list.className); });
}

}  // namespace backend::ownlists
