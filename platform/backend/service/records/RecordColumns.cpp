/*
 * Keeps the side columns of a class's table equal to what json_extract reads from the document,
 * and points SQL at them. present finds which of the schema's fields have a column in the table;
 * its map then tells changedColumns what a save may assign and onColumns which expressions to
 * swap. A field missing from the map is left to the document in both.
 */
#include "platform/backend/service/records/RecordColumns.h"

#include "platform/backend/service/records/QueryCompiler.h"
#include "platform/backend/service/hooks/Schema.h"

namespace backend::recordcolumns {

Columns present(Database& db, const Schema& schema, const std::string& className) {
    Columns out;
    const auto& fields = schema.columnsOf(className);
    if (fields.empty()) return out;
    auto stmt = db.prepare("SELECT name FROM pragma_table_info(?)");
    stmt.bind(1, "c_" + className);
    std::vector<std::string> names;
    while (stmt.step()) names.push_back(stmt.columnText(0));
    for (const auto& f : fields)
        for (const auto& name : names)
            if (name == "f." + f.path()) out[f.path()] = f.column();
    return out;
}

SqlValue jsonText(const Json& doc, const Field& field) {
    // json_extract's path steps only into objects: anything else on the way reads as absent.
    auto it = doc.find(field.key);
    if (it == doc.end()) return nullptr;
    const Json* value = &*it;
    if (!field.subPath.empty()) {
        if (!value->is_object()) return nullptr;
        auto sub = value->find(field.subPath);
        if (sub == value->end()) return nullptr;
        value = &*sub;
    }
    // A string keeps its JSON quotes here, and json_extract(?, '$') takes them off.
    return value->dump();
}

SqlCondition changedColumns(Database& db, const Schema& schema, const std::string& className, const Columns& columns,
                            const std::string& objectId, const Json& fields, const Json& changes) {
    std::vector<std::pair<std::string, SqlValue>> wanted;  // column, value
    for (const auto& f : schema.columnsOf(className))
        if (columns.contains(f.path()) && changes.contains(f.key)) wanted.emplace_back(f.column(), jsonText(fields, f));
    SqlCondition out;
    if (wanted.empty()) return out;
    // Compared by SQLite itself, value and type, with what json_extract makes of the new text.
    std::string same;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const std::string& c = wanted[i].first;
        const std::string v = "json_extract(?" + std::to_string(i + 1) + ", '$')";
        // IS lets two NULLs match, where = would give NULL; typeof tells 1 from 1.0, which compare
        // equal.
        same += (i ? ", " : "") + ("(" + c + " IS " + v + " AND typeof(" + c + ") = typeof(" + v + "))");
    }
    auto stmt = db.prepare("SELECT " + same + " FROM " + QueryCompiler::table(className) + " WHERE id = ?" +
                           std::to_string(wanted.size() + 1));
    std::vector<SqlValue> params;
    // Copied, not moved, because the assignments below need the values again.
    for (const auto& w : wanted) params.push_back(w.second);
    params.emplace_back(objectId);
    stmt.bindAll(params);
    const bool found = stmt.step();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (found && stmt.columnInt(int(i)) == 1) continue;
        out.sql += ", " + wanted[i].first + " = json_extract(?, '$')";
        out.params.push_back(std::move(wanted[i].second));
    }
    return out;
}

std::string onColumns(std::string sql, const Columns& columns) {
    for (const auto& [path, column] : columns) {
        auto dot = path.find('.');
        const std::string expr = dot == std::string::npos ? QueryCompiler::fieldExpr(path)
                                                          : QueryCompiler::fieldExpr(path.substr(0, dot), path.substr(dot + 1));
        // The search resumes after the inserted name, so replaced text is not scanned again.
        for (auto at = sql.find(expr); at != std::string::npos; at = sql.find(expr, at + column.size()))
            sql.replace(at, expr.size(), column);
    }
    return sql;
}

}  // namespace backend::recordcolumns
