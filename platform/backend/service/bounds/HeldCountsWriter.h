#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/backend/service/store/Database.h"
#include "platform/backend/service/store/WriterMutex.h"

namespace backend {

// Writes the window counts that the writer's connection holds once they come of age, when no
// commit comes to write them (a quiet service, or one whose later writes count nothing): so
// that a crash forgets about the last second of counts, as the counts promise, not every
// count since the last busy moment. Its own thread, which sleeps while nothing is held.
class HeldCountsWriter {
public:
    // Watches `db` (used under `lock`) from now until it goes.
    HeldCountsWriter(Database& db, WriterMutex& lock);
    // Stops the thread; what is still held is written as the connection closes.
    ~HeldCountsWriter();
    HeldCountsWriter(const HeldCountsWriter&) = delete;
    HeldCountsWriter& operator=(const HeldCountsWriter&) = delete;

private:
    // Under the write lock: a commit left counts held.
    void held();
    void run();
    // Waits `seconds` unless stopped meanwhile; false when stopped.
    bool pause(double seconds);

    Database& db_;
    WriterMutex& lock_;
    std::atomic<bool> armed_{false};  // the thread knows something is held (set under the write lock)
    std::mutex mutex_;
    std::condition_variable wake_;
    bool signalled_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace backend
