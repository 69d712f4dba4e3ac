#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/records/RecordColumns.h"
#include "platform/backend/service/hooks/Schema.h"

namespace backend::recordplan {

// The SELECT that RecordStore::find runs for a query, with its parameters (LIMIT and OFFSET
// last); `extra` is ANDed with the query's conditions. Fields with `columns` are read from them.
std::pair<SqlCondition, fnd::MaybeError> selectStatement(const QuerySpec& query, const SqlCondition& extra,
                                                         const recordcolumns::Columns& columns);

// The SELECT texts one store has run, each built once: the same conditions, order and extra
// condition on the same columns and list rows give the same text, only the values differ.
class SelectTexts {
public:
    // The class's lists kept aside are its `schema`'s.
    explicit SelectTexts(std::shared_ptr<const Schema> schema = Schema::plain()) : schema_(std::move(schema)) {}
    // selectStatement's answer, the list fields read from their rows when `arraysAside`.
    std::pair<SqlCondition, fnd::MaybeError> statement(const QuerySpec& query, const SqlCondition& extra,
                                                       const recordcolumns::Columns& columns, bool arraysAside);
    // The same conditions counted (RecordStore::count; a save's condition is one): the count's
    // parameters, no order, LIMIT or OFFSET.
    std::pair<SqlCondition, fnd::MaybeError> count(const QuerySpec& query, const SqlCondition& extra,
                                                   const recordcolumns::Columns& columns, bool arraysAside);

private:
    std::pair<SqlCondition, fnd::MaybeError> text(const QuerySpec& query, const SqlCondition& extra,
                                                  const recordcolumns::Columns& columns, bool arraysAside, bool counted);

    struct Text {
        recordcolumns::Columns columns;  // the text reads these; a class that gains one builds it again
        bool arraysAside = false;
        std::string sql;
    };
    // Queries of other shapes each add one; the texts of a caller trying many are let go.
    static constexpr size_t kMaxTexts = 256;
    std::shared_ptr<const Schema> schema_;
    std::unordered_map<std::string, Text> texts_;  // class, WHERE, extra and order texts (or counted) → text
    std::string key_;                              // kept between calls: no allocation per query
};

// How SQLite runs that SELECT on `db` (its lists read from their rows when the class keeps them
// aside, as find reads them): one line per step of EXPLAIN QUERY PLAN.
Result<std::vector<std::string>> queryPlan(Database& db, const Schema& schema, const QuerySpec& query,
                                           const SqlCondition& extra = {});

}  // namespace backend::recordplan
