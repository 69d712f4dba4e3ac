#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fnd {

// Dispatch queues: the main queue (the main run loop), serial queues with a thread of
// their own, and one global concurrent pool.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Task = std::function<void()>;
    enum class Kind { Main, Serial, Concurrent };

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> serial(std::string label);

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    void async(Task task);
    void sync(const Task& task);  // runs on the queue and waits; direct when already on it
    void asyncAfter(double seconds, Task task);

    Kind kind() const { return kind_; }
    const std::string& label() const { return label_; }
    bool isCurrent() const;  // the calling thread is one of this queue's threads

    DispatchQueue(Kind kind, std::string label, int threads);

private:
    void workerLoop();

    Kind kind_;
    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Runs a task once per flag, even when several threads ask at once.
using OnceFlag = std::once_flag;
template <class F>
void dispatchOnce(OnceFlag& flag, F&& f) {
    std::call_once(flag, std::forward<F>(f));
}

}  // namespace fnd
