/*
 * Turns a client's query, given as JSON, into SQL text and the values bound to it.
 * QuerySpec::fromJson reads and bounds the query; compileWhere checks each key and has compileKey
 * add its conditions to a list of parts, joined by AND; compileOrder builds the sort list.
 * Operands pass as ? parameters, and only keys that validKey took enter the text. Values are bound
 * by position, so params must be filled in the order in which the question marks stand in the
 * finished text.
 */
#include "platform/backend/service/records/QueryCompiler.h"

#include <algorithm>
#include <string_view>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/FieldOps.h"
#include "platform/foundation/Value.h"

// GCC 12 warns wrongly about copies of std::variant parameters here (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace backend {

namespace {

fnd::Error invalid(const std::string& text) { return fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, text); }

bool isStandardDate(const std::string& key) { return key == "createdAt" || key == "updatedAt"; }

bool isDate(const Json& v) {
    return v.is_object() && v.contains("__type") && v["__type"] == "Date" && v.contains("iso") && v["iso"].is_string();
}

// How an operand compares: the expression to use and the value to bind.
struct Operand {
    std::string expr;
    SqlValue value;
};

// Picks the expression by the operand's type, not by what is stored: for the key "owner" a pointer
// is compared with json_extract(doc, '$.owner.objectId') and a string with json_extract(doc,
// '$.owner'). A list, or an object that is neither a pointer nor a date, is refused.
fnd::MaybeError operand(const std::string& key, const Json& v, Operand& out) {
    if (fieldops::isPointer(v)) {
        if (!v["objectId"].is_string()) return invalid("pointer without objectId");
        out.expr = key == "objectId" ? "id" : QueryCompiler::fieldExpr(key, "objectId");
        out.value = v["objectId"].get<std::string>();
        return std::nullopt;
    }
    if (isDate(v)) {
        auto date = fnd::parseIsoString(v["iso"].get<std::string>());
        if (!date) return invalid("bad date");
        // createdAt and updatedAt are compared as seconds; any other date by its ISO text, written
        // anew from the parsed date so that one moment has one spelling.
        if (isStandardDate(key)) {
            out.expr = key;
            out.value = date->seconds;
        } else {
            out.expr = QueryCompiler::fieldExpr(key, "iso");
            out.value = fnd::isoString(*date);
        }
        return std::nullopt;
    }
    out.expr = QueryCompiler::fieldExpr(key);
    // SQLite's json_extract reads true and false as 1 and 0, so a boolean is bound as such a
    // number.
    if (v.is_boolean()) out.value = int64_t(v.get<bool>() ? 1 : 0);
    else if (v.is_number_integer() || v.is_number_unsigned()) out.value = v.get<int64_t>();
    else if (v.is_number_float()) out.value = v.get<double>();
    else if (v.is_string()) out.value = v.get<std::string>();
    else if (v.is_null()) out.value = nullptr;
    else return invalid("unsupported value for " + key);
    return std::nullopt;
}

// The JSON text of a list of scalars for json_each(?), and the expression they compare with.
fnd::MaybeError listOperand(const std::string& key, const Json& list, Operand& out) {
    if (!list.is_array()) return invalid("a list is needed for " + key);
    Json scalars = Json::array();
    std::string expr;
    for (const auto& item : list) {
        Operand op;
        if (auto e = operand(key, item, op)) return e;
        if (expr.empty()) expr = op.expr;
        // The list is compared with one expression, fixed by its first item. Strings, numbers and
        // null read the plain field and may stand together; in an ordinary field a date beside a
        // string reads another path and is refused.
        if (op.expr != expr) return invalid("mixed kinds in the list for " + key);
        if (auto* i = std::get_if<int64_t>(&op.value)) scalars.push_back(*i);
        else if (auto* d = std::get_if<double>(&op.value)) scalars.push_back(*d);
        else if (auto* t = std::get_if<std::string>(&op.value)) scalars.push_back(*t);
        else scalars.push_back(nullptr);
    }
    // An empty list has no item to take the expression from, yet it is valid: it is bound as "[]",
    // so $in matches nothing and $nin everything.
    if (expr.empty()) expr = QueryCompiler::fieldExpr(key);
    out.expr = expr;
    out.value = scalars.dump();
    return std::nullopt;
}

// The parts with the separator between them, in one allocation.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    size_t size = 0;
    for (const auto& part : parts) size += part.size() + separator.size();
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text.append(separator);
        text.append(parts[i]);
    }
    return text;
}

// Adds the conditions on one key to parts and their values to params. The parts are joined by AND
// later, so several operators on a key must all hold: {"$gte": 1, "$lt": 5} gives two parts and
// two values.
fnd::MaybeError compileKey(const std::string& key, const Json& cond, std::vector<std::string>& parts,
                           std::vector<SqlValue>& params) {
    // Each condition is built in its operand's expression, with no temporary text on the way.
    auto simple = [&](const Json& v, std::string_view sqlOp) -> fnd::MaybeError {
        Operand op;
        if (auto error = operand(key, v, op)) return error;
        // In SQL a comparison with NULL is never true, so null turns into IS NULL or IS NOT NULL,
        // without a parameter.
        if (std::holds_alternative<std::nullptr_t>(op.value)) {
            parts.push_back(std::move(op.expr.append(sqlOp == "=" ? " IS NULL" : " IS NOT NULL")));
            return std::nullopt;
        }
        op.expr.reserve(op.expr.size() + sqlOp.size() + 3);
        parts.push_back(std::move(op.expr.append(" ").append(sqlOp).append(" ?")));
        params.push_back(std::move(op.value));
        return std::nullopt;
    };
    // The first key decides. A pointer or a date does not start with "$" and is compared as a
    // value; once the first key is an operator, another key that is not one ends as an unknown
    // condition.
    bool isOps = cond.is_object() && !cond.empty() && cond.begin().key().starts_with("$");
    if (!isOps) return simple(cond, "=");
    for (auto it = cond.begin(); it != cond.end(); ++it) {
        const std::string& name = it.key();
        const Json& v = it.value();
        fnd::MaybeError error;
        if (name == "$eq") error = simple(v, "=");
        else if (name == "$gt") error = simple(v, ">");
        else if (name == "$gte") error = simple(v, ">=");
        else if (name == "$lt") error = simple(v, "<");
        else if (name == "$lte") error = simple(v, "<=");
        else if (name == "$ne") {
            Operand op;
            if (auto e = operand(key, v, op)) return e;
            // IS NOT counts an absent field, which reads NULL, as different from a given value;
            // with <> the result would be NULL and the record would be left out.
            parts.push_back(op.expr + " IS NOT ?");
            params.push_back(op.value);
        } else if (name == "$in" || name == "$nin") {
            Operand op;
            if (auto e = listOperand(key, v, op)) return e;
            parts.push_back(op.expr + (name == "$in" ? " IN" : " NOT IN") + " (SELECT value FROM json_each(?))");
            params.push_back(op.value);
        } else if (name == "$all") {
            if (!v.is_array()) return invalid("$all needs a list");
            if (key == "objectId" || isStandardDate(key)) return invalid("$all needs an array field");
            // One EXISTS for each item, so the field must hold them all; an empty list adds no
            // condition. Pointers are matched by the objectId within an element, scalars by the
            // element itself.
            for (const auto& item : v) {
                if (fieldops::isPointer(item)) {
                    parts.push_back("EXISTS (SELECT 1 FROM json_each(doc, '$." + key +
                                    "') AS e WHERE json_extract(e.value, '$.objectId') = ?)");
                    params.push_back(item["objectId"].get<std::string>());
                } else {
                    Operand op;
                    if (auto e = operand(key, item, op)) return e;
                    parts.push_back("EXISTS (SELECT 1 FROM json_each(doc, '$." + key + "') AS e WHERE e.value = ?)");
                    params.push_back(op.value);
                }
            }
        } else if (name == "$exists") {
            bool wanted = v.is_boolean() ? v.get<bool>() : true;
            if (key == "objectId" || isStandardDate(key)) {
                // These keys are columns, not fields of doc, and count as present: true adds no
                // condition, false adds one that never holds.
                if (!wanted) parts.push_back("0");
            } else {
                // json_type gives the text 'null' for a stored null and SQL NULL for an absent
                // field, so a field that holds null exists.
                parts.push_back("json_type(doc, '$." + key + "')" + (wanted ? " IS NOT NULL" : " IS NULL"));
            }
        } else if (name == "$not") {
            // The key's other conditions, negated: {"list": {"$not": {"$all": [user]}}}.
            if (!v.is_object() || v.empty() || !v.begin().key().starts_with("$")) return invalid("$not needs conditions");
            std::vector<std::string> inner;
            // The inner values go straight into params while their texts are gathered apart. The
            // order still matches, since the negated text is the next part added.
            if (auto e = compileKey(key, v, inner, params)) return e;
            // A condition that reads NULL (field absent) counts as not met, so its negation holds.
            parts.push_back("NOT COALESCE((" + joined(inner, " AND ") + "), 0)");
        } else if (name == "$regex") {
            if (!v.is_string()) return invalid("$regex needs a pattern");
            parts.push_back("re2_match(?, " + (key == "objectId" ? std::string("id") : QueryCompiler::fieldExpr(key)) + ")");
            params.push_back(v.get<std::string>());
        } else {
            return invalid("unknown condition " + name);
        }
        // Set only by the comparisons built with simple; the other branches have returned their
        // errors already.
        if (error) return error;
    }
    return std::nullopt;
}

}  // namespace

// The name goes into the text as it is, so it must have passed validClassName, as fromJson makes
// sure for a QuerySpec. Post gives "c_Post", quotes included.
std::string QueryCompiler::table(const std::string& className) { return "\"c_" + className + "\""; }

std::string QueryCompiler::fieldExpr(const std::string& key, const std::string& subPath) {
    if (key == "objectId") return "id";
    if (isStandardDate(key)) return key;
    // Built in one piece: every query builds several, and the stored columns' look-up one per column.
    constexpr std::string_view kOpen = "json_extract(doc, '$.", kClose = "')";
    std::string expr;
    expr.reserve(kOpen.size() + key.size() + 1 + subPath.size() + kClose.size());
    expr.append(kOpen).append(key);
    if (!subPath.empty()) expr.append(".").append(subPath);
    // append returns a reference, so without the move the text would be copied into the result.
    return std::move(expr.append(kClose));
}

// The error has to be looked at first: when there is one, the condition has no text and may
// already hold values of earlier keys. A query without conditions gives "1", which holds for every
// record.
std::pair<SqlCondition, fnd::MaybeError> QueryCompiler::compileWhere(const Json& where) {
    SqlCondition out;
    if (where.is_null()) {
        out.sql = "1";
        return {out, std::nullopt};
    }
    if (!where.is_object()) return {out, invalid("where must be an object")};
    std::vector<std::string> parts;
    for (auto it = where.begin(); it != where.end(); ++it) {
        if (!fieldops::validKey(it.key())) return {out, fnd::Error(errc::kInvalidKeyName, kBackendErrorDomain, "invalid key " + it.key())};
        if (auto e = compileKey(it.key(), it.value(), parts, out.params)) return {out, e};
    }
    out.sql = parts.empty() ? std::string("1") : joined(parts, " AND ");
    return {std::move(out), std::nullopt};
}

// {"-createdAt", "name"} gives createdAt DESC, json_extract(doc, '$.name') ASC. An empty list
// gives an empty text.
std::pair<std::string, fnd::MaybeError> QueryCompiler::compileOrder(const std::vector<std::string>& order) {
    std::string sql;
    for (const auto& item : order) {
        bool descending = item.starts_with("-");
        std::string key = descending ? item.substr(1) : item;
        if (!fieldops::validKey(key))
            return {"", fnd::Error(errc::kInvalidKeyName, kBackendErrorDomain, "invalid order key " + key)};
        if (!sql.empty()) sql += ", ";
        sql += fieldExpr(key);
        sql += descending ? " DESC" : " ASC";
    }
    return {std::move(sql), std::nullopt};
}

std::pair<QuerySpec, fnd::MaybeError> QuerySpec::fromJson(const Json& json) {
    QuerySpec q;
    if (!json.is_object()) return {q, invalid("query must be an object")};
    if (auto it = json.find("className"); it != json.end() && it->is_string()) q.className = *it;
    if (!fieldops::validClassName(q.className))
        return {q, fnd::Error(errc::kInvalidClassName, kBackendErrorDomain, "invalid class name")};
    if (auto it = json.find("where"); it != json.end() && !it->is_null()) q.where = *it;
    if (auto it = json.find("order"); it != json.end()) {
        if (it->is_string()) {
            std::string text = *it;
            size_t start = 0;
            // "-createdAt,,name," gives two keys: empty pieces between or after commas are
            // dropped.
            while (start <= text.size()) {
                size_t comma = text.find(',', start);
                std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!part.empty()) q.order.push_back(part);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (it->is_array()) {
            for (const auto& o : *it)
                if (o.is_string()) q.order.push_back(o);
        }
    }
    if (auto it = json.find("skip"); it != json.end() && it->is_number_integer()) q.skip = std::max<int64_t>(0, *it);
    if (auto it = json.find("limit"); it != json.end() && it->is_number_integer()) {
        int64_t limit = *it;
        // A negative limit means the default, zero stays zero, and larger values are cut to
        // kMaxLimit.
        q.limit = limit < 0 ? kDefaultLimit : std::min(limit, kMaxLimit);
    }
    if (auto it = json.find("include"); it != json.end()) {
        if (it->is_array()) {
            for (const auto& i : *it)
                if (i.is_string()) q.include.push_back(i);
        } else if (it->is_string() && !it->get<std::string>().empty()) {
            q.include.push_back(*it);
        }
    }
    // The include walk goes one step per key of a path (and frees its tree as deep): the app's
    // paths are two keys long.
    constexpr size_t kMaxIncludePaths = 64, kMaxIncludeKeys = 16;
    if (q.include.size() > kMaxIncludePaths)
        return {q, invalid("at most " + std::to_string(kMaxIncludePaths) + " include paths")};
    // A path has one dot fewer than keys: 15 dots make 16 keys and pass, 16 dots are refused.
    for (const auto& path : q.include)
        if (size_t(std::count(path.begin(), path.end(), '.')) >= kMaxIncludeKeys)
            return {q, invalid("an include path has at most " + std::to_string(kMaxIncludeKeys) + " keys")};
    return {std::move(q), std::nullopt};
}

}  // namespace backend
