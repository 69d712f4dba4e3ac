/*
 * Mirrors chosen JSON fields of some classes in table columns, so that filters, sorts and indexes
 * can use them without parsing the document. fieldsOf() names the fields, indexesOf() the indexes,
 * and present() finds which of the columns a table really has. With that map, changedColumns()
 * adds column assignments to a save and onColumns() points a query's JSON expressions at the
 * columns. A column must hold what json_extract gives for the document, or a rewritten query would
 * answer differently.
 */
#include "platform/backend/service/RecordColumns.h"

#include "platform/backend/service/QueryCompiler.h"

namespace backend::recordcolumns {

namespace {

std::string col(const char* key, const char* subPath = "") { return Field{key, subPath}.column(); }

}  // namespace

// The second part is a path inside the field: channel with objectId mirrors the pointer's id, not
// the whole object. A class missing here has no mirrored columns.
std::vector<Field> fieldsOf(const std::string& className) {
    if (className == "TQActivity")
        return {{"isDel", ""},           {"creatorGender", ""}, {"isSpecial", ""},
                {"creatorLocation", ""}, {"channel", "objectId"}, {"hotNum", ""}};
    if (className == "TQChannel") return {{"channelContentSum", ""}, {"isSpecial", ""}};
    if (className == "TQComment") return {{"activity", "objectId"}};
    if (className == "_User") return {{"username", ""}, {"mobilePhoneNumber", ""}, {"nickname", ""}};
    if (className == "_Installation") return {{"installationId", ""}, {"owner", "objectId"}};
    if (className == "TQConfig_Card" || className == "TQConfig_Card_Review") return {{"cardNo", ""}};
    return {};
}

// Each inner list is one index, and its order matters. A field used here must be in fieldsOf()
// too, or the index would name a column that nothing fills.
std::vector<std::vector<std::string>> indexesOf(const std::string& className) {
    if (className == "TQActivity") {
        const std::string del = col("isDel"), gender = col("creatorGender"), special = col("isSpecial"),
                          city = col("creatorLocation"), channel = col("channel", "objectId");
        // The fixed columns come first and the sort column last. A query that fixes isDel and
        // creatorLocation and sorts by createdAt reads its rows in order from {del, city,
        // createdAt}; with creatorGender in between and not fixed, it would have to sort.
        return {{del, "createdAt"},
                {del, gender, special, city, "createdAt"},
                {del, gender, special, "createdAt"},
                {del, special, city, "createdAt"},
                {del, gender, city, "createdAt"},
                {del, city, "createdAt"},
                {del, special, "createdAt"},
                {channel, del, "createdAt"},
                {channel, del, col("hotNum")},
                {del, gender, "createdAt"},
                {channel, del}};
    }
    if (className == "TQChannel")
        return {{"updatedAt"}, {col("channelContentSum")}, {col("isSpecial"), "updatedAt"},
                {col("isSpecial"), col("channelContentSum")}};
    if (className == "TQComment") return {{col("activity", "objectId")}};
    if (className == "_User") return {{col("username")}, {col("mobilePhoneNumber")}, {col("nickname")}};
    if (className == "_Installation") return {{col("installationId")}, {col("owner", "objectId")}};
    if (className == "TQConfig_Card" || className == "TQConfig_Card_Review") return {{col("cardNo")}};
    return {};
}

// The TQActivity indexes that carry createdAt put isDel or channel before it.
bool indexesCreatedAtAlone(const std::string& className) { return className != "TQActivity"; }

// Maps a field's path to its column, for columns the table has now. A table lacking some yields a
// smaller map, and those fields keep being read from the document.
Columns present(Database& db, const std::string& className) {
    Columns out;
    auto fields = fieldsOf(className);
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

// Gives the value as JSON text, so a string keeps its quotes until json_extract with '$' takes
// them off. An absent field gives SQL NULL, which json_extract passes on, and the column is
// emptied.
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
    return value->dump();
}

// Returns a fragment for the SET part of an update, with its parameters, holding only the columns
// whose value really changes. The keys of changes pick the candidates, but the values come from
// fields. An unchanged column is left out, sparing its indexes a write.
SqlCondition changedColumns(Database& db, const std::string& className, const Columns& columns,
                            const std::string& objectId, const Json& fields, const Json& changes) {
    std::vector<std::pair<std::string, SqlValue>> wanted;  // column, value
    for (const auto& f : fieldsOf(className))
        if (columns.contains(f.path()) && changes.contains(f.key)) wanted.emplace_back(f.column(), jsonText(fields, f));
    SqlCondition out;
    if (wanted.empty()) return out;
    // Compared by SQLite itself, value and type, with what json_extract makes of the new text.
    std::string same;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const std::string& c = wanted[i].first;
        // Numbered parameters let each value be bound once and used twice. With two columns the
        // values are ?1 and ?2, and the record's id is ?3.
        const std::string v = "json_extract(?" + std::to_string(i + 1) + ", '$')";
        // IS holds for two NULLs, where = would not. typeof is needed besides, because SQLite
        // takes 1 and 1.0 as equal.
        same += (i ? ", " : "") + ("(" + c + " IS " + v + " AND typeof(" + c + ") = typeof(" + v + "))");
    }
    auto stmt = db.prepare("SELECT " + same + " FROM " + QueryCompiler::table(className) + " WHERE id = ?" +
                           std::to_string(wanted.size() + 1));
    std::vector<SqlValue> params;
    for (const auto& w : wanted) params.push_back(w.second);
    params.emplace_back(objectId);
    stmt.bindAll(params);
    const bool found = stmt.step();
    for (size_t i = 0; i < wanted.size(); ++i) {
        // When no row was found, every wanted column is written.
        if (found && stmt.columnInt(int(i)) == 1) continue;
        // The leading comma means the fragment must follow another assignment. These parameters
        // are unnumbered, so the values are pushed in the order of the text.
        out.sql += ", " + wanted[i].first + " = json_extract(?, '$')";
        out.params.push_back(std::move(wanted[i].second));
    }
    return out;
}

// Works on the text of the query, so it replaces only what is spelled exactly as
// QueryCompiler::fieldExpr writes it; other text stays and reads the document.
std::string onColumns(std::string sql, const Columns& columns) {
    for (const auto& [path, column] : columns) {
        auto dot = path.find('.');
        const std::string expr = dot == std::string::npos ? QueryCompiler::fieldExpr(path)
                                                          : QueryCompiler::fieldExpr(path.substr(0, dot), path.substr(dot + 1));
        // The search goes on behind the inserted column name, so replaced text is not scanned
        // again.
        for (auto at = sql.find(expr); at != std::string::npos; at = sql.find(expr, at + column.size()))
            sql.replace(at, expr.size(), column);
    }
    return sql;
}

}  // namespace backend::recordcolumns
