#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/backend/sdk/Result.h"
#include "platform/backend/service/Database.h"
#include "platform/backend/service/QueryCompiler.h"
#include "platform/backend/service/RecordColumns.h"

namespace backend::recordplan {

// The SELECT that RecordStore::find runs for a query, with its parameters (LIMIT and OFFSET
// last); `extra` is ANDed with the query's conditions. Fields with `columns` are read from them.
std::pair<SqlCondition, fnd::MaybeError> selectStatement(const QuerySpec& query, const SqlCondition& extra,
                                                         const recordcolumns::Columns& columns);

// How SQLite runs that SELECT on `db`: one line per step of EXPLAIN QUERY PLAN.
Result<std::vector<std::string>> queryPlan(Database& db, const QuerySpec& query, const SqlCondition& extra = {});

}  // namespace backend::recordplan
