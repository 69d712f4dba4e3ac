/*
 * Runs each block on the owned connection under a mutex, on the caller's own thread.
 */
#include "platform/sqlite/DatabaseQueue.h"

#include "platform/sqlite/Database.h"

namespace sqlite {

std::shared_ptr<DatabaseQueue> DatabaseQueue::databaseQueueWithPath(const std::string& path) {
    auto db = Database::open(path);
    if (!db) return nullptr;
    return std::shared_ptr<DatabaseQueue>(new DatabaseQueue(path, std::move(db)));
}

DatabaseQueue::DatabaseQueue(std::string path, std::unique_ptr<Database> db)
    : path_(std::move(path)), db_(std::move(db)) {}

// Defined here because destroying the unique_ptr needs the complete Database type.
DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::inDatabase(const std::function<void(Database&)>& block) {
    // Recursive, so a nested inDatabase() on the same thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    block(*db_);
}

}  // namespace sqlite
