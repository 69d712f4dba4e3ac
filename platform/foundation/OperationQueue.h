/*
 * Hands functions to a growing pool of worker threads through one mutex-guarded deque. Workers
 * sleep on wake_ until work or shutdown comes; waiters on idle_ are released once nothing is
 * pending or running.
 */
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fnd {

// Runs operations on background threads, at most `maxConcurrent` at once.
class OperationQueue {
public:
    using Operation = std::function<void()>;

    // A limit below 1 is raised to 1.
    explicit OperationQueue(int maxConcurrent = 3);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(Operation op);
    void cancelAllOperations();  // drops what has not started
    void waitUntilAllOperationsAreFinished();
    int maxConcurrentOperationCount() const { return max_; }
    size_t operationCount();

private:
    void workerLoop();

    const int max_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Operation> pending_;
    std::vector<std::thread> workers_;
    // Operations taken from pending_ and not yet finished.
    int running_ = 0;
    bool stopping_ = false;
};

}  // namespace fnd
