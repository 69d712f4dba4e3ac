#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace backend {

// The threads that do the service's work for the server's connections, so a slow request
// holds one of these and never an I/O thread. Work runs in the order it came.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();  // stop()
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False (and the work dropped) once the pool is stopping.
    bool post(std::function<void()> work);
    // Drops the work not yet begun, waits for what is running and joins the threads. Idempotent.
    void stop();
    size_t threads() const { return threads_.size(); }

private:
    void runWorker();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace backend
