/*
 * Builds a query's SELECT together with its parameters, and asks SQLite how it would run it.
 * selectStatement stops at the first part that does not compile; queryPlan explains the text it
 * returns, with the same parameters bound.
 */
#include "platform/backend/service/RecordPlan.h"

#include "platform/backend/sdk/ErrorCodes.h"

namespace backend::recordplan {

std::pair<SqlCondition, fnd::MaybeError> selectStatement(const QuerySpec& query, const SqlCondition& extra,
                                                         const recordcolumns::Columns& columns) {
    SqlCondition out;
    auto [where, error] = QueryCompiler::compileWhere(query.where);
    if (error) return {out, error};
    auto [order, orderError] = QueryCompiler::compileOrder(query.order);
    if (orderError) return {out, orderError};
    out.sql = "SELECT id, createdAt, updatedAt, doc FROM " + QueryCompiler::table(query.className) + " WHERE " + where.sql;
    // The parentheses keep an OR inside `extra` from letting rows past the query's own conditions.
    if (!extra.sql.empty()) out.sql += " AND (" + extra.sql + ")";
    out.sql += " ORDER BY " + (order.empty() ? std::string("rowid") : order) + " LIMIT ? OFFSET ?";
    // Done on the finished text, so the conditions, `extra` and the order are all covered by one
    // call.
    out.sql = recordcolumns::onColumns(std::move(out.sql), columns);
    out.params = std::move(where.params);
    // Parameters must stand in the order of their placeholders, so those of `extra` follow the
    // query's own.
    out.params.insert(out.params.end(), extra.params.begin(), extra.params.end());
    out.params.emplace_back(query.limit);
    out.params.emplace_back(query.skip);
    return {std::move(out), std::nullopt};
}

Result<std::vector<std::string>> queryPlan(Database& db, const QuerySpec& query, const SqlCondition& extra) {
    std::vector<std::string> out;
    auto [select, error] = selectStatement(query, extra, recordcolumns::present(db, query.className));
    if (error) return {out, error};
    auto stmt = db.prepare("EXPLAIN QUERY PLAN " + select.sql);
    if (!stmt.valid()) return {out, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db.lastError())};
    // Column 3 of EXPLAIN QUERY PLAN holds the readable text of a step.
    stmt.bindAll(select.params);
    while (stmt.step()) out.push_back(stmt.columnText(3));
    return {std::move(out), std::nullopt};
}

}  // namespace backend::recordplan
