#include "platform/sqlite/Database.h"

#include <sqlite3.h>

#include "platform/sqlite/Statement.h"

namespace sqlite {

std::unique_ptr<Database> Database::open(const std::string& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    auto connection = std::make_shared<Connection>(handle);  // closes the handle on failure too
    if (rc != SQLITE_OK) return nullptr;
    // A queue's connection is its only writer in the app; WAL keeps each small write cheap,
    // and a second connection on the same file waits instead of failing at once.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return std::unique_ptr<Database>(new Database(std::move(connection)));
}

Database::Database(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

Database::~Database() = default;

std::shared_ptr<Statement> Database::prepare(const std::string& sql) {
    auto cached = cache_.find(sql);
    if (cached != cache_.end() && !cached->second->inUse) return cached->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(connection_->handle(), sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt, nullptr) !=
            SQLITE_OK ||
        !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    auto statement = std::make_shared<Statement>(connection_, stmt);
    // A statement still held by an open cursor stays there; the new one is used uncached.
    if (cached == cache_.end()) cache_.emplace(sql, statement);
    return statement;
}

bool Database::executeUpdate(const std::string& sql, const std::vector<fnd::Value>& args) {
    auto statement = prepare(sql);
    if (!statement || !statement->bind(args)) return false;
    int rc = sqlite3_step(statement->handle());
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement->handle());
    statement->reset();
    return rc == SQLITE_DONE;
}

ResultSet Database::executeQuery(const std::string& sql, const std::vector<fnd::Value>& args) {
    auto statement = prepare(sql);
    if (!statement || !statement->bind(args)) return ResultSet();
    statement->inUse = true;
    return ResultSet(std::move(statement));
}

int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(connection_->handle()); }
int Database::changes() const { return sqlite3_changes(connection_->handle()); }
std::string Database::lastErrorMessage() const { return sqlite3_errmsg(connection_->handle()); }

}  // namespace sqlite
