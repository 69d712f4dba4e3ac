#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/store/WriterMutex.h"

namespace backend {

struct CheckpointThresholds {
    int pages = 1000;          // log pages between copies (SQLite's own threshold)
    // 256 MB of 4 KB pages. Each start-over holds the writer 10–20 ms (the rest of the copy,
    // its flush, the readers still on the log): under a steady load of writes the log gets here
    // every second or two at 64 MB, and every queued write waits through each one.
    int restartPages = 64000;
    int restartWaitMs = 10;    // for readers still on the log
};

// Copies the write-ahead log back into the database file away from the write lock. SQLite
// would otherwise run that copy, with its flushes to disk, inside whichever commit crosses the
// threshold, and every write queued behind it would wait. Here commits only append; the copy
// runs as background work through a connection of its own, beside reads and later writes.
//
// With readers always under way the log is never wholly copied at a moment when no reader
// needs it, so it would grow without end: past `restartPages` the copy finishes under the write
// lock (only what came since the background copy) and the log starts over.
class Checkpointer : public std::enable_shared_from_this<Checkpointer> {
public:
    using Thresholds = CheckpointThresholds;
    using Schedule = std::function<bool(std::function<void()>)>;  // false: cannot run it

    // Takes over the checkpoints of `writer` (a connection to `path`, used under `writerLock`)
    // until detach().
    static std::shared_ptr<Checkpointer> attach(Database& writer, WriterMutex& writerLock, std::string path,
                                                Schedule schedule, Thresholds thresholds = {});
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // The writer goes back to checkpointing in its own commits.
    void detach();

private:
    Checkpointer(Database& writer, WriterMutex& writerLock, std::string path, Schedule schedule, Thresholds thresholds);
    static int committed(void* self, sqlite3* db, const char* schema, int pages);
    void run();

    Database* writer_;  // not owned; null once detached (under writerLock_)
    WriterMutex& writerLock_;
    const std::string path_;
    const Schedule schedule_;
    const Thresholds thresholds_;
    int scheduledAt_ = 0;  // WAL size when the last copy was asked for (the writer's thread only)
    std::atomic<bool> pending_{false};
    std::unique_ptr<Database> db_;  // opened by the first copy, used by the copies only
};

}  // namespace backend
