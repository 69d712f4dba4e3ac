/*
 * Applies one set of query conditions in two ways: sql() narrows the rows inside the database, and
 * matches() gives the exact answer on a conversation's JSON. Where SQL cannot express a condition,
 * sql() leaves it out, so its rows still need matches(). Both rely on valid() having accepted the
 * conditions, since they walk operands as lists without checking again.
 */
#include "platform/backend/service/messaging/ConversationFilter.h"

#include <algorithm>
#include <optional>

namespace backend {

namespace {

bool holds(const Json& array, const Json& value) { return std::find(array.begin(), array.end(), value) != array.end(); }

// A value SQL compares as the conversation's JSON holds it (json_each gives true as 1, so
// matches() still decides those); nothing for null, arrays and objects.
std::optional<SqlValue> scalar(const Json& v) {
    if (v.is_string()) return SqlValue(v.get<std::string>());
    if (v.is_boolean()) return SqlValue(int64_t(v.get<bool>()));
    if (v.is_number_integer() || v.is_number_unsigned()) return SqlValue(v.get<int64_t>());
    if (v.is_number_float()) return SqlValue(v.get<double>());
    return std::nullopt;
}

std::string placeholders(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
    return out;
}

// An absent field counts as null, so "$eq" null matches it. For a list field ["a","b"], "$eq" "a"
// is true, while "$eq" ["b","a"] is false because whole lists compare in order. An empty "$all"
// holds for any list, but for nothing that is not one.
bool matchOne(const Json* field, const std::string& op, const Json& operand) {
    static const Json null;
    const Json& f = field ? *field : null;
    if (op == "$eq") return f.is_array() && !operand.is_array() ? holds(f, operand) : f == operand;
    if (op == "$all") {
        if (!f.is_array()) return false;
        return std::all_of(operand.begin(), operand.end(), [&](const Json& v) { return holds(f, v); });
    }
    if (op == "$in") {
        if (f.is_array()) return std::any_of(f.begin(), f.end(), [&](const Json& v) { return holds(operand, v); });
        return holds(operand, f);
    }
    return false;
}

}  // namespace

// An empty set of conditions is valid and matches everything; a key with an empty condition is
// refused.
bool ConversationFilter::valid() const {
    if (!where_.is_object()) return false;
    for (const auto& [key, condition] : where_.items()) {
        if (!condition.is_object() || condition.empty()) return false;
        for (const auto& [op, operand] : condition.items()) {
            if (op == "$eq") continue;
            if ((op == "$all" || op == "$in") && operand.is_array()) continue;
            return false;
        }
    }
    return true;
}

// The pointer leads into `conversation` and lives no longer than it. What follows "attr." is one
// key, dots included: "attr.a.b" looks up "a.b", not "b" inside "a".
const Json* ConversationFilter::field(const Json& conversation, const std::string& key) {
    if (key.rfind("attr.", 0) == 0) {
        auto attrs = conversation.find("attr");
        if (attrs == conversation.end() || !attrs->is_object()) return nullptr;
        auto it = attrs->find(key.substr(5));
        return it == attrs->end() ? nullptr : &*it;
    }
    if (key != "objectId" && key != "name" && key != "c" && key != "m") return nullptr;
    auto it = conversation.find(key);
    return it == conversation.end() ? nullptr : &*it;
}

bool ConversationFilter::matches(const Json& conversation) const {
    for (const auto& [key, condition] : where_.items()) {
        const Json* f = field(conversation, key);
        for (const auto& [op, operand] : condition.items()) {
            if (!matchOne(f, op, operand)) return false;
        }
    }
    return true;
}

std::string ConversationFilter::sql(std::vector<SqlValue>& params) const {
    // Keeps a condition's parameters with its text, because the terms are reordered before they
    // are joined and the placeholders are positional.
    struct Term {
        std::string sql;
        std::vector<SqlValue> params;
    };
    // Members first: their index narrows the most, before any attributes are read.
    std::vector<Term> members, others;
    for (const auto& [key, condition] : where_.items()) {
        const bool onMembers = key == "m";
        const bool onAttr = key.rfind("attr.", 0) == 0;
        std::string column = key == "objectId" ? "c.id" : key == "c" ? "c.creator" : key == "name" ? "c.name" : "";
        if (!onMembers && !onAttr && column.empty()) {
            others.push_back({"0", {}});  // no such field: nothing matches
            continue;
        }
        std::string attrPath;
        if (onAttr) {
            std::string name = key.substr(5);
            // Either character would break the quoted path built below. Leaving the condition out
            // only lets more rows through.
            if (name.find_first_of("\"\\") != std::string::npos) continue;  // matches() decides
            // The quotes keep a dotted name a single key, as field() reads it.
            attrPath = "$.\"" + name + "\"";
        }
        // One value held by the field (a member, an element or the attribute itself).
        auto holdsOneOf = [&](const std::vector<SqlValue>& values) {
            Term t;
            std::string in = values.size() == 1 ? "= ?" : "IN (" + placeholders(values.size()) + ")";
            if (onMembers) {
                t.sql = "EXISTS (SELECT 1 FROM im_members x WHERE x.convId = c.id AND x.memberId " + in + ")";
            } else if (onAttr) {
                // json_each gives one row for a plain value and one per element for a list, so the
                // same term serves both.
                t.sql = "EXISTS (SELECT 1 FROM json_each(c.attrs, ?) j WHERE j.value " + in + ")";
                // The path goes in before the values, as its placeholder comes first in the text.
                t.params.push_back(attrPath);
            } else {
                t.sql = column + " " + in;
            }
            t.params.insert(t.params.end(), values.begin(), values.end());
            return t;
        };
        auto& out = onMembers ? members : others;
        for (const auto& [op, operand] : condition.items()) {
            if (op == "$eq") {
                // Null, a list or an object adds no term, which leaves the decision to matches().
                if (auto v = scalar(operand)) out.push_back(holdsOneOf({*v}));
                continue;
            }
            std::vector<SqlValue> values;
            bool allScalar = true;
            for (const auto& v : operand) {
                if (auto one = scalar(v)) values.push_back(*one);
                else allScalar = false;
            }
            // The whole operator is dropped, not just the odd value: an "$in" without it would
            // lose conversations that match through that value.
            if (!allScalar) continue;  // matches() decides
            if (op == "$all") {
                if (!onMembers && !onAttr && !operand.empty()) out.push_back({"0", {}});  // a text holds no list
                else
                    for (const auto& v : values) out.push_back(holdsOneOf({v}));
            } else if (op == "$in") {
                // An empty "$in" matches nothing, as in matchOne.
                out.push_back(values.empty() ? Term{"0", {}} : holdsOneOf(values));
            }
        }
    }
    // With "name" equal to "x" and "m" holding all of "a" and "b", the two member terms come
    // first, then the name, and the parameters are a, b, x.
    members.insert(members.end(), others.begin(), others.end());
    std::string sql;
    for (const auto& term : members) {
        sql += (sql.empty() ? "" : " AND ") + term.sql;
        params.insert(params.end(), term.params.begin(), term.params.end());
    }
    // No terms give a condition that is true for every row, so the caller can always put the
    // result in a WHERE.
    return sql.empty() ? "1" : sql;
}

}  // namespace backend
