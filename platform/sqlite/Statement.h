#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// An open SQLite connection handle; closed when the last holder lets go.
class Connection {
public:
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_;
};

// One prepared statement, reused between calls with the same text.
class Statement {
public:
    Statement(std::shared_ptr<Connection> connection, sqlite3_stmt* stmt);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* handle() const { return stmt_; }
    // Clears earlier bindings and binds the arguments in order; false when one cannot be bound.
    bool bind(const std::vector<fnd::Value>& args);
    void reset();
    // Column index by name (case-insensitive, first match); -1 when absent.
    int columnIndex(const std::string& name);

    bool inUse = false;

private:
    std::shared_ptr<Connection> connection_;
    sqlite3_stmt* stmt_;
    std::unordered_map<std::string, int> columns_;
    bool columnsRead_ = false;
};

}  // namespace sqlite
