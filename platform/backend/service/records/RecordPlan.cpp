/*
 * Turns a QuerySpec into SQL on the class's table, with its parameters in the order the text takes
 * them: the where values, those of extra, then limit and skip for a page. selectStatement builds
 * the text on each call, while SelectTexts keeps texts by key and rebuilds one when the columns or
 * the place of the lists differ. queryPlan asks SQLite how it would run the text from
 * selectStatement.
 */
#include "platform/backend/service/records/RecordPlan.h"

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/records/RecordArrays.h"

namespace backend::recordplan {

namespace {

// The statement's text on the class's table: a page of its records in `order` (LIMIT and
// OFFSET its last parameters), or their count when there is no order. Fields with columns are
// read from them.
std::string selectText(const QuerySpec& query, const std::string& where, const SqlCondition& extra,
                       const std::string* order, const recordcolumns::Columns& columns) {
    std::string sql = order ? "SELECT id, createdAt, updatedAt, doc FROM " : "SELECT count(*) FROM ";
    sql += QueryCompiler::table(query.className) + " WHERE " + where;
    // The parentheses keep an OR inside extra from letting in records that the query's own
    // condition shuts out.
    if (!extra.sql.empty()) sql += " AND (" + extra.sql + ")";
    // An empty order still sorts, by rowid, so that successive OFFSETs page through one defined
    // sequence.
    if (order) sql += " ORDER BY " + (order->empty() ? std::string("rowid") : *order) + " LIMIT ? OFFSET ?";
    // Runs over the finished text, so the condition, extra and the order all read the columns. The
    // parameters are bound by position, so the rewrite must leave the placeholders as they are.
    return recordcolumns::onColumns(std::move(sql), columns);
}

}  // namespace

std::pair<SqlCondition, fnd::MaybeError> selectStatement(const QuerySpec& query, const SqlCondition& extra,
                                                         const recordcolumns::Columns& columns) {
    SqlCondition out;
    auto [where, error] = QueryCompiler::compileWhere(query.where);
    if (error) return {out, error};
    auto [order, orderError] = QueryCompiler::compileOrder(query.order);
    if (orderError) return {out, orderError};
    out.sql = selectText(query, where.sql, extra, &order, columns);
    out.params = std::move(where.params);
    out.params.insert(out.params.end(), extra.params.begin(), extra.params.end());
    out.params.emplace_back(query.limit);
    out.params.emplace_back(query.skip);
    return {std::move(out), std::nullopt};
}

std::pair<SqlCondition, fnd::MaybeError> SelectTexts::statement(const QuerySpec& query, const SqlCondition& extra,
                                                              const recordcolumns::Columns& columns, bool arraysAside) {
    return text(query, extra, columns, arraysAside, false);
}

std::pair<SqlCondition, fnd::MaybeError> SelectTexts::count(const QuerySpec& query, const SqlCondition& extra,
                                                          const recordcolumns::Columns& columns, bool arraysAside) {
    return text(query, extra, columns, arraysAside, true);
}

// Compiles the query each time for its values and reuses only the text. key_ and texts_ are
// changed here without a lock, so calls on one object must not overlap.
std::pair<SqlCondition, fnd::MaybeError> SelectTexts::text(const QuerySpec& query, const SqlCondition& extra,
                                                         const recordcolumns::Columns& columns, bool arraysAside,
                                                         bool counted) {
    auto [where, error] = QueryCompiler::compileWhere(query.where);
    if (error) return {SqlCondition{}, error};
    std::string order;
    // A count has no order to compile, so an order that would fail a page does not fail its count.
    if (!counted) {
        auto [compiled, orderError] = QueryCompiler::compileOrder(query.order);
        if (orderError) return {SqlCondition{}, orderError};
        order = std::move(compiled);
    }
    // The values are parameters: the texts name the statement. A NUL cannot occur inside them
    // (they are built from checked keys and class names), so it separates them; a count's key
    // has one more.
    key_.assign(query.className).push_back('\0');
    key_.append(where.sql).push_back('\0');
    key_.append(extra.sql).push_back('\0');
    key_.append(order);
    // A page with an empty order and a count have the same four parts; without this last NUL they
    // would share one entry, and one would get the other's SQL.
    if (counted) key_.push_back('\0');
    auto found = texts_.find(key_);
    // The columns and arraysAside are not in the key, so they are compared here; a mismatch
    // overwrites the entry in place and the map does not grow.
    if (found == texts_.end() || found->second.arraysAside != arraysAside || found->second.columns != columns) {
        std::string sql = selectText(query, where.sql, extra, counted ? nullptr : &order, columns);
        if (arraysAside) sql = recordarrays::onRows(std::move(sql), *schema_, query.className);
        if (found == texts_.end()) {
            // A full map is emptied whole. found is the end iterator here, so the clear leaves no
            // entry in use.
            if (texts_.size() >= kMaxTexts) texts_.clear();
            found = texts_.emplace(key_, Text{}).first;
        }
        found->second = Text{columns, arraysAside, std::move(sql)};
    }
    SqlCondition out;
    out.sql = found->second.sql;
    out.params = std::move(where.params);
    out.params.reserve(out.params.size() + extra.params.size() + 2);
    out.params.insert(out.params.end(), extra.params.begin(), extra.params.end());
    if (!counted) {
        out.params.emplace_back(query.limit);
        out.params.emplace_back(query.skip);
    }
    return {std::move(out), std::nullopt};
}

Result<std::vector<std::string>> queryPlan(Database& db, const Schema& schema, const QuerySpec& query,
                                           const SqlCondition& extra) {
    std::vector<std::string> out;
    auto [select, error] = selectStatement(query, extra, recordcolumns::present(db, schema, query.className));
    if (error) return {out, error};
    // As find runs it: a class with its lists aside reads them from their rows.
    if (recordarrays::present(db, schema, query.className))
        select.sql = recordarrays::onRows(std::move(select.sql), schema, query.className);
    // SQLite describes the plan without running the query, and the parameters stay the same as for
    // the query itself.
    auto stmt = db.prepare("EXPLAIN QUERY PLAN " + select.sql);
    if (!stmt.valid()) return {out, fnd::Error(errc::kInvalidQuery, kBackendErrorDomain, db.lastError())};
    stmt.bindAll(select.params);
    while (stmt.step()) out.push_back(stmt.columnText(3));
    return {std::move(out), std::nullopt};
}

}  // namespace backend::recordplan
