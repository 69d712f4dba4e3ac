#pragma once

#include <string>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/service/store/Database.h"
#include "platform/foundation/Error.h"

namespace backend {

// A condition in SQL text built only from fixed fragments and checked field names, with its
// values as parameters.
struct SqlCondition {
    std::string sql;
    std::vector<SqlValue> params;
};

// A query on one class's table, in the wire form {"where","order","skip","limit"}.
struct QuerySpec {
    std::string className;
    Json where = Json::object();
    std::vector<std::string> order;  // "-key" for descending
    int64_t skip = 0;
    int64_t limit = 100;
    std::vector<std::string> include;

    static constexpr int64_t kDefaultLimit = 100;
    static constexpr int64_t kMaxLimit = 1000;
    static std::pair<QuerySpec, fnd::MaybeError> fromJson(const Json& json);
};

class QueryCompiler {
public:
    // The table of a class (quoted identifier; the name must be valid).
    static std::string table(const std::string& className);
    // The SQL expression of a field: a column for the standard fields, else the JSON path.
    static std::string fieldExpr(const std::string& key, const std::string& subPath = {});

    // WHERE text (without the keyword; "1" when empty) and parameters.
    static std::pair<SqlCondition, fnd::MaybeError> compileWhere(const Json& where);
    static std::pair<std::string, fnd::MaybeError> compileOrder(const std::vector<std::string>& order);
};

}  // namespace backend
