/*
 * Wraps the SQLite connection and statement handles so that they are released with their owners,
 * binds arguments and finds columns by name. Each statement shares ownership of its connection,
 * which keeps the connection object alive as long as a statement exists.
 */
#include "platform/sqlite/Statement.h"

#include <algorithm>
#include <cctype>

#include <sqlite3.h>

namespace sqlite {

namespace {
std::string lower(std::string s) {
    // Taken as unsigned char because tolower is undefined for negative values, which UTF-8 bytes
    // can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
}  // namespace

Connection::~Connection() {
    // close_v2 waits for statements still held elsewhere to be finalized.
    sqlite3_close_v2(handle_);
}

Statement::Statement(std::shared_ptr<Connection> connection, sqlite3_stmt* stmt)
    : connection_(std::move(connection)), stmt_(stmt) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::bind(const std::vector<fnd::Value>& args) {
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    reset();
    // The count must match exactly: a statement with two placeholders rejects one argument or
    // three.
    if (static_cast<int>(args.size()) != sqlite3_bind_parameter_count(stmt_)) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        // SQLite numbers parameters from 1, so args[0] goes to parameter 1.
        int at = static_cast<int>(i) + 1;
        const fnd::Value& v = args[i];
        int rc = SQLITE_OK;
        switch (v.kind()) {
            case fnd::Value::Kind::Null: rc = sqlite3_bind_null(stmt_, at); break;
            case fnd::Value::Kind::Bool:
            case fnd::Value::Kind::Int: rc = sqlite3_bind_int64(stmt_, at, v.asInt()); break;
            case fnd::Value::Kind::Double: rc = sqlite3_bind_double(stmt_, at, v.asDouble()); break;
            case fnd::Value::Kind::String: {
                const std::string& s = v.asString();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as a cursor may step after the
                // caller's args are gone.
                rc = sqlite3_bind_text64(stmt_, at, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case fnd::Value::Kind::Data: {
                const fnd::Data& d = v.asData();
                // An empty blob is still a blob, not NULL.
                rc = d.empty() ? sqlite3_bind_zeroblob(stmt_, at, 0)
                               : sqlite3_bind_blob64(stmt_, at, d.data(), d.size(), SQLITE_TRANSIENT);
                break;
            }
            default: return false;  // dates, containers and objects have no column form here
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

// Ignores case through a map built on first use: for columns "Id", "name", "ID", looking up "iD"
// gives 0.
int Statement::columnIndex(const std::string& name) {
    if (!columnsRead_) {
        int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i) {
            const char* c = sqlite3_column_name(stmt_, i);
            if (c) columns_.emplace(lower(c), i);  // emplace keeps the first of equal names
        }
        columnsRead_ = true;
    }
    auto it = columns_.find(lower(name));
    return it == columns_.end() ? -1 : it->second;
}

}  // namespace sqlite
