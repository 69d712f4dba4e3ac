/*
 * Refuses a query that would read a list kept aside in any way but a membership test. check looks
 * at the order keys first and then, like checkWhere, hands the conditions to walk, which goes down
 * through the groups and compares the keys with the class's lists. A class without such lists
 * passes at once. Only the query's JSON is judged, so this has to come before the query runs to
 * spare its cost.
 */
#include "platform/backend/service/records/ListFieldQueries.h"

#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/backend/service/hooks/Schema.h"

namespace backend::listqueries {

namespace {

// The list a key reads (its first step, in any letter case); empty when none.
std::string listRead(const std::vector<std::string>& lists, const std::string& key) {
    // "Likes.objectId" gives "likes". For a key without a dot, find returns npos and substr takes
    // the whole key.
    const std::string first = fieldops::canonicalClassName(key.substr(0, key.find('.')));
    for (const auto& list : lists)
        if (fieldops::canonicalClassName(list) == first) return list;
    return {};
}

fnd::Error refused(const std::string& list) {
    return fnd::Error(errc::kInvalidQuery, kBackendErrorDomain,
                      "the list " + list +
                          " is queried only for the records it holds ({\"$all\": [pointers]}, or \"$not\" of it); "
                          "no other condition or order on it is taken");
}

bool isPlainPointer(const Json& value) {
    // Exactly these three members: a pointer that carries anything more is not taken.
    if (!value.is_object() || value.size() != 3) return false;
    auto type = value.find("__type"), cls = value.find("className"), id = value.find("objectId");
    return type != value.end() && *type == "Pointer" && cls != value.end() && cls->is_string() && id != value.end() &&
           id->is_string();
}

// {"$all": [pointer, ...]}: each pointer looked up by its id in the rows' index.
bool holdsPointers(const Json& condition) {
    if (!condition.is_object() || condition.size() != 1) return false;
    auto all = condition.find("$all");
    if (all == condition.end() || !all->is_array() || all->empty()) return false;
    for (const auto& item : *all)
        if (!isPlainPointer(item)) return false;
    return true;
}

bool indexedForm(const Json& condition) {
    if (holdsPointers(condition)) return true;
    // $not must stand alone and hold the $all directly, so a $not within a $not is refused.
    if (!condition.is_object() || condition.size() != 1) return false;
    auto negated = condition.find("$not");
    return negated != condition.end() && holdsPointers(*negated);
}

fnd::MaybeError walk(const std::vector<std::string>& lists, const Json& where) {
    if (!where.is_object()) return std::nullopt;  // the compiler refuses what is not conditions
    for (auto it = where.begin(); it != where.end(); ++it) {
        const std::string& key = it.key();
        if (key.starts_with("$")) {
            // Conditions grouped under an operator ("$or": [...], "$and": [...]) are judged alike.
            if (it->is_array()) {
                for (const auto& inner : *it)
                    if (auto e = walk(lists, inner)) return e;
            } else if (auto e = walk(lists, *it)) {
                return e;
            }
            continue;
        }
        const std::string list = listRead(lists, key);
        if (list.empty()) continue;
        // The key must be spelled just as the schema spells the list. For a list "likes", both
        // "Likes" and "likes.objectId" are found by listRead and refused here, whatever their
        // condition.
        if (key != list || !indexedForm(*it)) return refused(list);
    }
    return std::nullopt;
}

}  // namespace

fnd::MaybeError checkWhere(const Schema& schema, const std::string& className, const Json& where) {
    // The class's lists kept aside, whatever the spelling of its name.
    const auto& lists = schema.listsAsideOfAnyCase(className);
    if (lists.empty()) return std::nullopt;
    return walk(lists, where);
}

fnd::MaybeError check(const Schema& schema, const QuerySpec& query) {
    const auto& lists = schema.listsAsideOfAnyCase(query.className);
    if (lists.empty()) return std::nullopt;
    for (const auto& order : query.order) {
        // With the "-" of a descending order still in front, the key could not match a list's
        // name.
        const std::string key = order.starts_with("-") ? order.substr(1) : order;
        if (auto list = listRead(lists, key); !list.empty()) return refused(list);
    }
    return walk(lists, query.where);
}

}  // namespace backend::listqueries
