#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace backendtest {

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
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message ? message : "failed";
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return text;
}

}  // namespace backendtest
