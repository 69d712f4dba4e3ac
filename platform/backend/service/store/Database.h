#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/backend/service/store/WalAppendVfs.h"
#include "platform/backend/service/bounds/WindowTotals.h"
#include "platform/foundation/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

// A value bound to a statement parameter. Values always travel as parameters.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string, std::vector<uint8_t>>;

class Database;

// A prepared statement from the database's cache; reset when the handle goes.
class Statement {
public:
    Statement(Database& db, sqlite3_stmt* stmt, bool owned = false) : db_(&db), stmt_(stmt), owned_(owned) {}
    ~Statement();
    Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_) {
        other.stmt_ = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }
    void bind(int index, const SqlValue& value);  // 1-based
    void bindAll(const std::vector<SqlValue>& values);
    bool step();                                  // true while a row is there
    bool failed() const { return failed_; }       // the last step ended in an error
    fnd::MaybeError run();                        // steps to the end

    int64_t columnInt(int i) const;
    double columnDouble(int i) const;
    std::string columnText(int i) const;
    std::string_view columnTextView(int i) const;  // valid until the next step
    std::vector<uint8_t> columnBlob(int i) const;
    std::span<const uint8_t> columnBlobView(int i) const;  // valid until the next step
    bool columnIsNull(int i) const;

private:
    Database* db_;
    sqlite3_stmt* stmt_;
    bool owned_;  // not cached: finalized with the handle
    bool failed_ = false;
};

// One SQLite connection in WAL mode with a cache of prepared statements.
class Database {
public:
    static constexpr int kBusyTimeoutMs = 5000;
    static std::pair<std::unique_ptr<Database>, fnd::MaybeError> open(const std::string& path);
    // A connection that only reads an existing database (queries beside the writer's).
    static std::pair<std::unique_ptr<Database>, fnd::MaybeError> openReader(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Statement text is fixed by the caller's code; values are bound to its parameters.
    Statement prepare(std::string_view sql);
    fnd::MaybeError exec(const std::string& sql, const std::vector<SqlValue>& params = {});
    std::string lastError() const;
    int64_t changes() const;
    int64_t lastInsertRowid() const;
    bool queryOnly();  // a reader's connection: every write fails
    sqlite3* handle() const { return db_; }
    // How many times this connection has rolled back a transaction or a savepoint: what a
    // copy made from its tables before may no longer hold.
    uint64_t rollbacks() const { return rollbacks_; }
    void noteRollback() { ++rollbacks_; }
    // COMMIT of the outermost transaction, with what is due in its tables before it.
    fnd::MaybeError commit();
    // Writes the window counts held since earlier commits, in a transaction of its own (outside
    // any): all of them (as the connection closes), or only those of age. Nothing when none.
    fnd::MaybeError writeHeldCounts(bool all = true);
    // Told after a commit that leaves window counts held (under the write lock): they are to be
    // written within a second even when no other commit comes.
    void onCountsHeld(std::function<void()> observer) { countsHeld_ = std::move(observer); }
    // Work for once the outermost transaction is committed, noted inside it: a savepoint rolled
    // back takes back what was noted since it began, a whole transaction rolled back all of it.
    void noteAfterCommit(std::function<void()> work) { afterCommit_.push_back(std::move(work)); }
    size_t afterCommitMark() const { return afterCommit_.size(); }
    void dropAfterCommitFrom(size_t mark) {
        if (mark < afterCommit_.size()) afterCommit_.resize(mark);
    }
    // What was noted so far, taken out.
    std::vector<std::function<void()>> takeAfterCommit() { return std::exchange(afterCommit_, {}); }
    // The window counts' totals as this connection wrote and read them; none on a reader's
    // connection, which does not see each write as it is made.
    WindowTotals* windowTotals() { return writer_ ? &windowTotals_ : nullptr; }

private:
    Database(sqlite3* db, std::unique_ptr<WalAppendVfs> vfs);
    // The writer's COMMIT, after writing the held window counts that are due (`allHeld`: all).
    fnd::MaybeError commitWithCounts(bool allHeld);
    // One connection opened with `flags` (no mutex of its own) and the busy timeout; one that
    // `gathersLog` writes its log through a WalAppendVfs of its own.
    static std::pair<std::unique_ptr<Database>, fnd::MaybeError> connect(const std::string& path, int flags, bool gathersLog);
    std::unique_ptr<WalAppendVfs> vfs_;  // goes after the connection
    sqlite3* db_;
    // Statement text → its statement, found by hashing the text once (texts share long
    // beginnings, which an ordered map compares again at every step) without copying it.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> cache_;
    uint64_t rollbacks_ = 0;
    bool writer_ = false;
    WindowTotals windowTotals_;
    std::function<void()> countsHeld_;
    std::vector<std::function<void()>> afterCommit_;
};

// BEGIN IMMEDIATE … COMMIT, rolled back unless committed; inside another transaction it is a
// savepoint of it.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    fnd::MaybeError commit();
    bool began() const { return began_; }

private:
    void rollBackSavepoint();
    Database& db_;
    bool began_ = false;
    bool done_ = false;
    bool nested_ = false;
    size_t dueMark_ = 0;  // the window counts' dues a savepoint rolled back takes back
    size_t afterCommitMark_ = 0;  // and the work noted for after the commit
};

}  // namespace backend
