#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backend/service/store/Database.h"

struct sqlite3_blob;

namespace backend {

// Writes into a blob a row already holds (stored as zeroblob(n), which takes no memory), a
// piece at a time: a large value goes into the store without ever being whole in memory, nor
// copied by binding it or by building its row. Closed when it goes.
class BlobWriter {
public:
    BlobWriter(Database& db, const std::string& table, const std::string& column, int64_t rowid);
    ~BlobWriter();
    BlobWriter(const BlobWriter&) = delete;
    BlobWriter& operator=(const BlobWriter&) = delete;

    // Why the blob could not be opened; nothing when it is open.
    fnd::MaybeError error() const { return error_; }
    // `count` bytes at `offset`, within the blob's size.
    fnd::MaybeError write(const uint8_t* bytes, size_t count, size_t offset);

private:
    Database& db_;
    sqlite3_blob* blob_ = nullptr;
    fnd::MaybeError error_;
};

}  // namespace backend
