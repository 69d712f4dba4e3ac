#pragma once

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace backendtest {

// Runs `sql` (which opens and commits its own transaction); answers SQLite's error text, empty
// when it worked, and rolls back what a failure left open.
inline std::string execOrRollBack(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message ? message : "failed";
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return text;
}

// The list fields a class keeps in rows of their own.
inline std::vector<std::string> listFieldsOf(const std::string& className) {
    if (className == "TQActivity") return {"likes", "comments"};
    if (className == "_User") return {"followChannels", "activityArray"};
    return {};
}

// SQL for the list `field` of the class's record, put back together from its rows.
inline std::string listFromRows(const std::string& table, const std::string& rows, const std::string& field) {
    return "json((SELECT json_group_array(json(CASE WHEN elem IS NULL THEN json_object('__type', 'Pointer', "
           "'className', cls, 'objectId', oid) ELSE elem END)) FROM (SELECT * FROM " + rows + " AS s WHERE s.id = " +
           table + ".id AND s.field = '" + field + "' ORDER BY s.pos)))";
}

// A class's table put back into the layout stores were written in before the field columns:
// id, createdAt, updatedAt and the document, with indexes on expressions over the document
// (as that code made them). Rows, rowids and documents are kept. Answers SQLite's error text,
// empty when it worked.
inline std::string toOldLayout(sqlite3* db, const std::string& className) {
    const std::string table = "\"c_" + className + "\"", copy = "\"copy_" + className + "\"";
    auto e = [](const std::string& key) { return "json_extract(doc, '$." + key + "')"; };
    std::vector<std::string> indexes;
    if (className == "TQActivity") {
        const std::string del = e("isDel"), gender = e("creatorGender"), special = e("isSpecial"),
                          city = e("creatorLocation"), channel = e("channel.objectId");
        indexes = {del + ", createdAt",
                   del + ", " + gender + ", " + special + ", " + city + ", createdAt",
                   del + ", " + gender + ", " + special + ", createdAt",
                   del + ", " + special + ", " + city + ", createdAt",
                   del + ", " + gender + ", " + city + ", createdAt",
                   del + ", " + city + ", createdAt",
                   del + ", " + special + ", createdAt",
                   channel + ", " + del + ", createdAt",
                   channel + ", " + del + ", " + e("hotNum"),
                   del + ", " + gender + ", createdAt",
                   channel + ", " + del};
    } else if (className == "TQComment") {
        indexes = {e("activity.objectId")};
    } else if (className == "_User") {
        indexes = {e("username"), e("mobilePhoneNumber"), e("nickname")};
    } else if (className == "_Installation") {
        indexes = {e("installationId"), e("owner.objectId")};
    }
    std::string sql = "BEGIN; ALTER TABLE " + table + " RENAME TO " + copy + "; CREATE TABLE " + table +
                      " (id TEXT PRIMARY KEY NOT NULL, createdAt REAL NOT NULL, updatedAt REAL NOT NULL, doc TEXT NOT NULL);"
                      " INSERT INTO " + table + " (rowid, id, createdAt, updatedAt, doc) SELECT rowid, id, createdAt, updatedAt, doc FROM " +
                      copy + "; DROP TABLE " + copy + "; CREATE INDEX \"i_" + className + "_createdAt\" ON " + table +
                      " (createdAt);";
    for (size_t n = 0; n < indexes.size(); ++n)
        sql += " CREATE INDEX \"i_" + className + "_" + std::to_string(n) + "\" ON " + table + " (" + indexes[n] + ");";
    sql += " COMMIT;";
    return execOrRollBack(db, sql);
}

// The lists a class keeps in rows of their own (likes, comments, ...) put back into its
// documents, and their table dropped: the layout stores were written in before. Answers
// SQLite's error text, empty when it worked.
inline std::string toWholeDocuments(sqlite3* db, const std::string& className) {
    const std::string table = "\"c_" + className + "\"", rows = "\"a_" + className + "\"";
    std::string sql = "BEGIN;";
    for (const auto& f : listFieldsOf(className))
        sql += " UPDATE " + table + " SET doc = json_set(doc, '$." + f + "', " + listFromRows(table, rows, f) +
               ") WHERE json_type(doc, '$." + f + "') = 'array';";
    sql += " DROP TABLE IF EXISTS " + rows + "; DROP TABLE IF EXISTS \"l_" + className + "\"; DROP TABLE IF EXISTS \"p_" +
           className + "\"; COMMIT;";
    return execOrRollBack(db, sql);
}

// The table `name` kept in step with a class's list rows taken away, with its triggers.
// Answers SQLite's error text, empty when it worked.
inline std::string withoutKeptInStep(sqlite3* db, const std::string& name) {
    return execOrRollBack(db, "BEGIN; DROP TRIGGER IF EXISTS \"" + name + "_add\"; DROP TRIGGER IF EXISTS \"" + name +
                                  "_take\"; DROP TRIGGER IF EXISTS \"" + name + "_change\"; DROP TABLE IF EXISTS \"" +
                                  name + "\"; COMMIT;");
}

// A class's list totals taken away, as stores were written before the totals were kept.
inline std::string withoutListTotals(sqlite3* db, const std::string& className) {
    return withoutKeptInStep(db, "l_" + className);
}

// A class's packed lists taken away, as stores were written before they were kept.
inline std::string withoutPackedLists(sqlite3* db, const std::string& className) {
    return withoutKeptInStep(db, "p_" + className);
}

// A record's document as a store of the older layout held it: the lists kept in rows put back
// (SQL text for a SELECT on the class's table, `doc` itself when there are no such rows).
inline std::string wholeDocumentSql(sqlite3* db, const std::string& className) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT 1 FROM sqlite_master WHERE name = 'a_" + className + "'").c_str(), -1, &stmt, nullptr);
    bool rowsThere = stmt && sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    std::string doc = "doc";
    if (!rowsThere) return doc;
    const std::string table = "\"c_" + className + "\"", rows = "\"a_" + className + "\"";
    for (const auto& f : listFieldsOf(className))
        doc = "CASE WHEN json_type(doc, '$." + f + "') = 'array' THEN json_set(" + doc + ", '$." + f + "', " +
              listFromRows(table, rows, f) + ") ELSE " + doc + " END";
    return doc;
}

// Every record row of the classes as text (rowid, id, dates, document with its lists), in
// stored order: what must not change across an open.
inline std::string storedRows(const std::string& path, std::initializer_list<const char*> classes) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string out;
    for (const char* cls : classes) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, ("SELECT rowid, id, createdAt, updatedAt, " + wholeDocumentSql(db, cls) + " FROM \"c_" +
                                std::string(cls) + "\" ORDER BY rowid").c_str(), -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < 5; ++i) {
                auto text = sqlite3_column_text(stmt, i);
                out += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") + "|";
            }
        sqlite3_finalize(stmt);
        out += "\n";
    }
    sqlite3_close(db);
    return out;
}

}  // namespace backendtest
