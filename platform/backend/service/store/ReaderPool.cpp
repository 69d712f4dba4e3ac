/*
 * Lends out read connections, each in a Lease that ends its transaction and returns it when
 * destroyed. acquire() reuses an idle reader or opens one within the capacity, then begins the
 * transaction; mutex_ guards idle_ and opened_, while the database work runs outside it.
 */
#include "platform/backend/service/store/ReaderPool.h"

#include <algorithm>

namespace backend {

// A capacity of 0 becomes 1; with 0 the wait in acquire() could never end.
ReaderPool::ReaderPool(std::string path, ServiceLimits limits, size_t capacity, Prepare prepare,
                       std::shared_ptr<const Schema> schema)
    : path_(std::move(path)),
      limits_(limits),
      capacity_(std::max<size_t>(1, capacity)),
      prepare_(std::move(prepare)),
      schema_(std::move(schema)) {}

ReaderPool::Lease::~Lease() {
    if (!reader_) return;  // moved from
    // Nothing was written; ending the transaction releases its snapshot so the WAL can be
    // checkpointed past it.
    if (reader_->db->exec("COMMIT")) reader_->db->exec("ROLLBACK");
    pool_->giveBack(std::move(reader_));
}

std::optional<ReaderPool::Lease> ReaderPool::acquire() {
    std::unique_ptr<Reader> reader;
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return !idle_.empty() || opened_ < capacity_; });
        if (!idle_.empty()) {
            reader = std::move(idle_.back());
            idle_.pop_back();
        } else {
            ++opened_;  // reserved; opened below, outside the lock
        }
    }
    if (!reader) {
        auto [db, error] = Database::openReader(path_);
        if (error) {
            // Gives the reserved place back and wakes a waiter, which may now open a connection
            // itself; otherwise each failed open would shrink the pool for good.
            std::lock_guard lock(mutex_);
            --opened_;
            returned_.notify_one();
            return std::nullopt;
        }
        if (prepare_) prepare_(*db);
        reader = std::make_unique<Reader>();
        reader->records = std::make_unique<RecordStore>(*db, limits_, schema_);
        reader->db = std::move(db);
    }
    // If BEGIN fails, the connection still goes back to idle_, as opened_ counts it.
    if (reader->db->exec("BEGIN")) {
        giveBack(std::move(reader));
        return std::nullopt;
    }
    return Lease(*this, std::move(reader));
}

size_t ReaderPool::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

void ReaderPool::giveBack(std::unique_ptr<Reader> reader) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(reader));
    }
    returned_.notify_one();
}

}  // namespace backend
