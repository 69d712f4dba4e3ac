#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sqlite {

class Database;

// A serial queue that owns one SQLite connection. Every block runs with the connection
// while no other block of this queue runs, and the caller waits until it is done, so the
// statements of all callers (any thread) are serialised. A block that calls back into its
// own queue runs at once.
class DatabaseQueue {
public:
    // Opens the file, creating it when missing; nothing when it cannot be opened.
    static std::shared_ptr<DatabaseQueue> databaseQueueWithPath(const std::string& path);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    void inDatabase(const std::function<void(Database&)>& block);
    const std::string& path() const { return path_; }

private:
    DatabaseQueue(std::string path, std::unique_ptr<Database> db);
    std::string path_;
    std::recursive_mutex mutex_;
    std::unique_ptr<Database> db_;
};

}  // namespace sqlite
