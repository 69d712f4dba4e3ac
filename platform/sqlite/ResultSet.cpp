/*
 * Steps a prepared statement row by row and reads column values from the current row. A new cursor
 * stands before the first row, so next() must return true before any column can be read. Name
 * lookups go through indexOf() and position lookups through hasColumn(), and both refuse when
 * there is no row. Closing resets the statement and clears its inUse mark, which lets
 * Database::prepare hand it out again.
 */
#include "platform/sqlite/ResultSet.h"

#include <sqlite3.h>

#include "platform/sqlite/Statement.h"

namespace sqlite {

ResultSet::ResultSet(std::shared_ptr<Statement> statement) : statement_(std::move(statement)) {}

ResultSet::~ResultSet() { close(); }

ResultSet::ResultSet(ResultSet&& other) noexcept
    : statement_(std::move(other.statement_)), hasRow_(other.hasRow_) {
    // The moved-from pointer is already null, but the flag is a plain copy and has to be cleared
    // by hand.
    other.hasRow_ = false;
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
    if (this != &other) {
        // Hands back the statement held so far; overwriting the pointer alone would leave it
        // marked inUse.
        close();
        statement_ = std::move(other.statement_);
        hasRow_ = other.hasRow_;
        other.hasRow_ = false;
    }
    return *this;
}

bool ResultSet::next() {
    if (!statement_) return false;
    hasRow_ = sqlite3_step(statement_->handle()) == SQLITE_ROW;
    // Any result other than a row, errors included, ends the cursor, so a later next() returns
    // false instead of running the query again.
    if (!hasRow_) close();
    return hasRow_;
}

void ResultSet::close() {
    hasRow_ = false;
    if (!statement_) return;
    statement_->reset();
    statement_->inUse = false;
    statement_.reset();
}

int ResultSet::indexOf(const std::string& name) const {
    if (!statement_ || !hasRow_) return -1;
    return statement_->columnIndex(name);
}

std::string ResultSet::stringForColumn(const std::string& name) const { return stringForColumnIndex(indexOf(name)); }

int64_t ResultSet::longLongIntForColumn(const std::string& name) const {
    int i = indexOf(name);
    return i < 0 ? 0 : sqlite3_column_int64(statement_->handle(), i);
}

bool ResultSet::columnIsNull(const std::string& name) const {
    int i = indexOf(name);
    return i < 0 || sqlite3_column_type(statement_->handle(), i) == SQLITE_NULL;
}

fnd::Value ResultSet::objectForColumnName(const std::string& name) const {
    int i = indexOf(name);
    if (i < 0) return {};
    sqlite3_stmt* s = statement_->handle();
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER: return fnd::Value(static_cast<int64_t>(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT: return fnd::Value(sqlite3_column_double(s, i));
        case SQLITE_TEXT: return fnd::Value(stringForColumn(name));
        case SQLITE_BLOB: {
            auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s, i));
            int n = sqlite3_column_bytes(s, i);
            // SQLite returns a null pointer for a zero-length blob; it becomes empty data here,
            // not a null value.
            return fnd::Value(bytes ? fnd::Data(bytes, bytes + n) : fnd::Data{});
        }
        default: return {};
    }
}

bool ResultSet::hasColumn(int index) const {
    return statement_ && hasRow_ && index >= 0 && index < sqlite3_column_count(statement_->handle());
}

int64_t ResultSet::longLongIntForColumnIndex(int index) const {
    return hasColumn(index) ? sqlite3_column_int64(statement_->handle(), index) : 0;
}

std::string ResultSet::stringForColumnIndex(int index) const {
    if (!hasColumn(index)) return {};
    // Fetch the text before its length: sqlite3_column_text may convert the value, and the byte
    // count must describe the converted form.
    auto* text = sqlite3_column_text(statement_->handle(), index);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement_->handle(), index));
}

std::span<const uint8_t> ResultSet::dataViewForColumnIndex(int index) const {
    // The type is checked first because sqlite3_column_blob would also return bytes for text or
    // numbers.
    if (!hasColumn(index) || sqlite3_column_type(statement_->handle(), index) != SQLITE_BLOB) return {};
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_->handle(), index));
    int n = sqlite3_column_bytes(statement_->handle(), index);
    if (!bytes || n <= 0) return {};
    return {bytes, static_cast<size_t>(n)};
}

}  // namespace sqlite
