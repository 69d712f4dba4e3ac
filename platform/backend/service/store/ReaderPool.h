#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/records/RecordStore.h"
#include "platform/backend/service/bounds/ServiceLimits.h"

namespace backend {

// Read-only connections to the service's database, each with its own record store, so that
// queries run beside each other and beside the writer. Connections are opened when needed,
// up to `capacity`; past that a query waits for one to come back.
class ReaderPool {
public:
    using Prepare = std::function<void(Database&)>;  // per connection (SQL functions)

    // Each connection's store keeps the classes as `schema` declares them.
    ReaderPool(std::string path, ServiceLimits limits, size_t capacity, Prepare prepare,
               std::shared_ptr<const Schema> schema = Schema::plain());
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    struct Reader {
        std::unique_ptr<Database> db;
        std::unique_ptr<RecordStore> records;
    };

    // One connection inside one read transaction: everything read through it comes from the
    // same committed state, never from a write still under way.
    class Lease {
    public:
        Lease(ReaderPool& pool, std::unique_ptr<Reader> reader) : pool_(&pool), reader_(std::move(reader)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        RecordStore& records() { return *reader_->records; }
        Database& db() { return *reader_->db; }

    private:
        ReaderPool* pool_;
        std::unique_ptr<Reader> reader_;
    };

    // Empty when no connection could be opened or its transaction begun (the caller answers
    // through the writer instead).
    std::optional<Lease> acquire();
    size_t opened() const;

private:
    void giveBack(std::unique_ptr<Reader> reader);

    const std::string path_;
    const ServiceLimits limits_;
    const size_t capacity_;
    const Prepare prepare_;
    const std::shared_ptr<const Schema> schema_;
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Reader>> idle_;
    size_t opened_ = 0;
};

}  // namespace backend
