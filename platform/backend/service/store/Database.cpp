#include "platform/backend/service/store/Database.h"

#include <sqlite3.h>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/bounds/WindowCounts.h"
#include "platform/foundation/Log.h"

namespace backend {

Statement::~Statement() {
    if (stmt_ && owned_) {
        sqlite3_finalize(stmt_);
    } else if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

void Statement::bind(int index, const SqlValue& value) {
    if (!stmt_) return;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) sqlite3_bind_null(stmt_, index);
            else if constexpr (std::is_same_v<T, int64_t>) sqlite3_bind_int64(stmt_, index, v);
            else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(stmt_, index, v);
            else if constexpr (std::is_same_v<T, std::string>)
                sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        },
        value);
}

void Statement::bindAll(const std::vector<SqlValue>& values) {
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
}

bool Statement::step() {
    if (!stmt_) return false;
    int rc = sqlite3_step(stmt_);
    failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
    return rc == SQLITE_ROW;
}

fnd::MaybeError Statement::run() {
    if (!stmt_) return fnd::Error(errc::kInternal, kBackendErrorDomain, db_->lastError());
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fnd::Error(errc::kInternal, kBackendErrorDomain, db_->lastError());
    return std::nullopt;
}

int64_t Statement::columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
double Statement::columnDouble(int i) const { return sqlite3_column_double(stmt_, i); }
std::string Statement::columnText(int i) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
}
std::string_view Statement::columnTextView(int i) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}
std::vector<uint8_t> Statement::columnBlob(int i) const {
    auto data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, i));
    return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(stmt_, i)) : std::vector<uint8_t>();
}
std::span<const uint8_t> Statement::columnBlobView(int i) const {
    auto data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, i));
    return data ? std::span<const uint8_t>(data, size_t(sqlite3_column_bytes(stmt_, i))) : std::span<const uint8_t>();
}
bool Statement::columnIsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

namespace {
// SQLite counts every allocation of every connection under one process-wide mutex, for
// statistics nothing here reads: the writer and the readers would queue on it. Set before
// SQLite starts (the first connection); once it has started, the setting is refused and the
// counts stay, which only costs speed.
void configureOnce() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
}
}  // namespace

std::pair<std::unique_ptr<Database>, fnd::MaybeError> Database::connect(const std::string& path, int flags,
                                                                       bool gathersLog) {
    configureOnce();
    // Made after the configuration: registering it starts SQLite.
    auto vfs = gathersLog ? WalAppendVfs::make() : nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, vfs ? vfs->name() : nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "cannot open database";
        sqlite3_close_v2(db);
        return {nullptr, fnd::Error(errc::kInternal, kBackendErrorDomain, message)};
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return {std::unique_ptr<Database>(new Database(db, std::move(vfs))), std::nullopt};
}

std::pair<std::unique_ptr<Database>, fnd::MaybeError> Database::open(const std::string& path) {
    // The writing connection gathers each commit's appends to the log into one write.
    auto [out, error] = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
    if (error) return {nullptr, error};
    out->writer_ = true;
    if (auto e = out->exec("PRAGMA journal_mode=WAL")) return {nullptr, e};
    out->exec("PRAGMA synchronous=NORMAL");
    out->exec("PRAGMA foreign_keys=ON");
    // Savepoints inside a transaction shared by many writes keep their undo pages in memory:
    // spilled to a temporary file, every group would open, write and close one.
    out->exec("PRAGMA temp_store=MEMORY");
    return {std::move(out), std::nullopt};
}

std::pair<std::unique_ptr<Database>, fnd::MaybeError> Database::openReader(const std::string& path) {
    // Opened for writing only so that it shares the writer's WAL index; a write through it fails.
    auto [out, error] = connect(path, SQLITE_OPEN_READWRITE, false);
    if (error) return {nullptr, error};
    if (auto e = out->exec("PRAGMA query_only=ON")) return {nullptr, e};
    return {std::move(out), std::nullopt};
}

Database::Database(sqlite3* db, std::unique_ptr<WalAppendVfs> vfs) : vfs_(std::move(vfs)), db_(db) {
    // Every rollback of a whole transaction, asked for or made by SQLite after an error.
    sqlite3_rollback_hook(
        db_,
        [](void* self) {
            auto* db = static_cast<Database*>(self);
            db->noteRollback();
            db->windowTotals_.dropDuesFrom(0);
            db->afterCommit_.clear();
        },
        this);
}

Database::~Database() {
    if (auto e = writeHeldCounts()) fnd::Log::line("window counts not written: " + e->description);
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    // A statement or a blob someone still holds keeps the connection (and its VFS) open until
    // it is finalized or closed; the connection closes then.
    if (sqlite3_close_v2(db_) != SQLITE_OK) fnd::Log::line("database not closed: " + lastError());
}

Statement Database::prepare(std::string_view sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return Statement(*this, it->second);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return Statement(*this, nullptr);
    }
    // Dynamic query texts vary with the conditions; keep the cache bounded.
    if (cache_.size() >= 512) return Statement(*this, stmt, true);
    cache_.emplace(sql, stmt);
    return Statement(*this, stmt);
}

fnd::MaybeError Database::exec(const std::string& sql, const std::vector<SqlValue>& params) {
    // A script of several statements is run by SQLite as text; one statement (BEGIN, COMMIT,
    // a savepoint...) is prepared once and kept, so it is not parsed again on every call.
    if (params.empty() && sql.find(';') != std::string::npos) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "sqlite error";
            sqlite3_free(message);
            return fnd::Error(errc::kInternal, kBackendErrorDomain, text);
        }
        return std::nullopt;
    }
    auto stmt = prepare(sql);
    if (!stmt.valid()) return fnd::Error(errc::kInternal, kBackendErrorDomain, lastError());
    stmt.bindAll(params);
    return stmt.run();
}

std::string Database::lastError() const { return sqlite3_errmsg(db_); }
int64_t Database::changes() const { return sqlite3_changes(db_); }
int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

bool Database::queryOnly() {
    auto stmt = prepare("PRAGMA query_only");
    return stmt.step() && stmt.columnInt(0) != 0;
}

fnd::MaybeError Database::commit() { return writer_ ? commitWithCounts(false) : exec("COMMIT"); }

fnd::MaybeError Database::commitWithCounts(bool allHeld) {
    const auto due = windowTotals_.dueRows(allHeld);
    if (!due.rows.empty())
        if (auto e = WindowCounts(*this).writeDue(due)) return e;
    if (auto e = exec("COMMIT")) return e;
    windowTotals_.committed(due);
    if (countsHeld_ && windowTotals_.holds()) countsHeld_();
    return std::nullopt;
}

fnd::MaybeError Database::writeHeldCounts(bool all) {
    if (!writer_ || !windowTotals_.holds() || !sqlite3_get_autocommit(db_)) return std::nullopt;
    if (!all && windowTotals_.dueRows(false).subjects.empty()) return std::nullopt;
    if (auto e = exec("BEGIN IMMEDIATE")) return e;
    if (auto e = commitWithCounts(all)) {
        exec("ROLLBACK");
        return e;
    }
    return std::nullopt;
}

Transaction::Transaction(Database& db) : db_(db) {
    nested_ = sqlite3_get_autocommit(db_.handle()) == 0;
    if (auto* totals = db_.windowTotals()) dueMark_ = totals->dueMark();
    afterCommitMark_ = db_.afterCommitMark();
    began_ = !db_.exec(nested_ ? "SAVEPOINT nested" : "BEGIN IMMEDIATE");
}

void Transaction::rollBackSavepoint() {
    db_.noteRollback();
    if (auto* totals = db_.windowTotals()) totals->dropDuesFrom(dueMark_);
    db_.dropAfterCommitFrom(afterCommitMark_);
    db_.exec("ROLLBACK TO nested");
}

Transaction::~Transaction() {
    if (!began_ || done_) return;
    if (nested_) {
        rollBackSavepoint();
        db_.exec("RELEASE nested");
    } else {
        db_.exec("ROLLBACK");
    }
}

fnd::MaybeError Transaction::commit() {
    if (!began_) return fnd::Error(errc::kInternal, kBackendErrorDomain, "no transaction");
    done_ = true;
    if (auto e = nested_ ? db_.exec("RELEASE nested") : db_.commit()) {
        if (nested_) rollBackSavepoint();
        else db_.exec("ROLLBACK");
        return e;
    }
    return std::nullopt;
}

}  // namespace backend
