#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/sqlite/ResultSet.h"

namespace sqlite {

class Connection;
class Statement;

// One SQLite connection, handed to the blocks a DatabaseQueue runs. Arguments are always
// bound, never spliced into the statement text. Prepared statements are kept for reuse.
class Database {
public:
    // Opens (and creates when missing) the file; nothing when it cannot be opened.
    static std::unique_ptr<Database> open(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // True when the statement ran to completion.
    bool executeUpdate(const std::string& sql, const std::vector<fnd::Value>& args = {});
    template <class... Args>
    bool executeUpdateWith(const std::string& sql, Args&&... args) {
        return executeUpdate(sql, std::vector<fnd::Value>{fnd::Value(std::forward<Args>(args))...});
    }
    // A cursor over the rows; a cursor without rows when the statement fails.
    ResultSet executeQuery(const std::string& sql, const std::vector<fnd::Value>& args = {});
    template <class... Args>
    ResultSet executeQueryWith(const std::string& sql, Args&&... args) {
        return executeQuery(sql, std::vector<fnd::Value>{fnd::Value(std::forward<Args>(args))...});
    }

    int64_t lastInsertRowId() const;
    int changes() const;
    std::string lastErrorMessage() const;

private:
    explicit Database(std::shared_ptr<Connection> connection);
    std::shared_ptr<Statement> prepare(const std::string& sql);

    std::shared_ptr<Connection> connection_;
    std::unordered_map<std::string, std::shared_ptr<Statement>> cache_;
};

}  // namespace sqlite
