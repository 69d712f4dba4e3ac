#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/service/Service.h"

namespace backendtest {

// Every row of every table of the service's database, as text, to show that a refused
// request changed nothing. The counters of attempts (which a refused request is meant to
// move) are left out.
inline std::string databaseSnapshot(backend::Service& service) {
    std::lock_guard lock(service.lock());
    sqlite3* db = service.db().handle();
    std::vector<std::string> tables;
    {
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
    }
    std::string out;
    for (const auto& table : tables) {
        if (table == "sms_attempts" || table == "window_counts" || table == "sms_wrong_tries" || table == "login_failures" || table.starts_with("sqlite_"))
            continue;
        out += "[" + table + "]\n";
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &rows, nullptr);
        // A table without rowids (a record's list rows) is read in the order of its key.
        if (!rows) sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &rows, nullptr);
        if (!rows) out += "(unreadable)\n";
        while (rows && sqlite3_step(rows) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                auto text = sqlite3_column_text(rows, i);
                out += text ? reinterpret_cast<const char*>(text) : "NULL";
                out += "|";
            }
            out += "\n";
        }
        sqlite3_finalize(rows);
    }
    return out;
}

// Rows of one table.
inline int64_t rowCount(backend::Service& service, const std::string& table) {
    std::lock_guard lock(service.lock());
    auto stmt = service.db().prepare("SELECT count(*) FROM \"" + table + "\"");
    return stmt.step() ? stmt.columnInt(0) : -1;
}

// Events waiting in one messaging client's inbox, not yet acknowledged.
inline int64_t inboxEvents(backend::Service& service, const std::string& clientId) {
    std::lock_guard lock(service.lock());
    auto stmt = service.db().prepare("SELECT count(*) FROM im_pending WHERE clientId = ?");
    stmt.bind(1, clientId);
    return stmt.step() ? stmt.columnInt(0) : -1;
}

}  // namespace backendtest
