#include "platform/backend/service/store/Checkpointer.h"

#include <sqlite3.h>

#include "platform/foundation/Log.h"

namespace backend {

namespace {
// A copy that cannot be made now (readers or the writer in the way) is made by a later one; any
// other failure is said, though the log stays whole and is copied again by the next one.
void checkpoint(sqlite3* db, int mode, int* logPages) {
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, mode, logPages, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
        fnd::Log::line(std::string("checkpoint failed: ") + sqlite3_errmsg(db));
}
}  // namespace

Checkpointer::Checkpointer(Database& writer, WriterMutex& writerLock, std::string path, Schedule schedule,
                           Thresholds thresholds)
    : writer_(&writer),
      writerLock_(writerLock),
      path_(std::move(path)),
      schedule_(std::move(schedule)),
      thresholds_(thresholds) {}

std::shared_ptr<Checkpointer> Checkpointer::attach(Database& writer, WriterMutex& writerLock, std::string path,
                                                   Schedule schedule, Thresholds thresholds) {
    std::shared_ptr<Checkpointer> checkpointer(
        new Checkpointer(writer, writerLock, std::move(path), std::move(schedule), thresholds));
    // Replaces SQLite's automatic checkpoint of this connection.
    sqlite3_wal_hook(writer.handle(), &Checkpointer::committed, checkpointer.get());
    return checkpointer;
}

Checkpointer::~Checkpointer() { detach(); }

void Checkpointer::detach() {
    std::lock_guard lock(writerLock_);
    if (!writer_) return;
    sqlite3_wal_autocheckpoint(writer_->handle(), thresholds_.pages);
    writer_ = nullptr;
}

int Checkpointer::committed(void* context, sqlite3* db, const char*, int pages) {
    auto* self = static_cast<Checkpointer*>(context);
    if (pages < self->scheduledAt_) self->scheduledAt_ = 0;  // the log started over
    if (pages - self->scheduledAt_ < self->thresholds_.pages || self->pending_.exchange(true)) return SQLITE_OK;
    self->scheduledAt_ = pages;
    std::weak_ptr<Checkpointer> weak = self->weak_from_this();
    if (!self->schedule_([weak] {
            if (auto checkpointer = weak.lock()) checkpointer->run();
        })) {
        // Nowhere to run it (the service stopped): copied here, as SQLite would.
        self->pending_ = false;
        checkpoint(db, SQLITE_CHECKPOINT_PASSIVE, nullptr);
    }
    return SQLITE_OK;
}

void Checkpointer::run() {
    if (!db_) {
        auto [db, error] = Database::open(path_);
        if (error) fnd::Log::line("checkpoints cannot open the store: " + error->description);
        else db_ = std::move(db);
    }
    // Passive: copies what no reader still needs, never waits for readers or the writer.
    int logPages = 0;
    if (db_) checkpoint(db_->handle(), SQLITE_CHECKPOINT_PASSIVE, &logPages);
    if (logPages >= thresholds_.restartPages) {
        std::lock_guard lock(writerLock_);
        if (writer_) {
            // No write can start meanwhile. Readers still on the log are waited for a little
            // (new ones read the copied file); a long query only puts the start-over off.
            sqlite3_busy_timeout(writer_->handle(), thresholds_.restartWaitMs);
            checkpoint(writer_->handle(), SQLITE_CHECKPOINT_RESTART, nullptr);
            sqlite3_busy_timeout(writer_->handle(), Database::kBusyTimeoutMs);
        }
    }
    pending_ = false;
}

}  // namespace backend
