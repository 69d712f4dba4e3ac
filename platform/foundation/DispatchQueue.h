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

    void async(Task task);        // dropped once the queue has stopped
    void sync(const Task& task);  // runs on the queue and waits; direct when already on it; nothing once stopped
    bool enqueue(Task task);      // async, answering whether the task was taken
    void asyncAfter(double seconds, Task task);
    // Finishes the queued tasks, then ends the threads; later tasks are dropped. Called from
    // one of the queue's own tasks it cannot wait for itself: the threads finish on their own.
    void stop();

    Kind kind() const { return kind_; }
    const std::string& label() const { return label_; }
    bool isCurrent() const;  // the calling thread is one of this queue's threads

    DispatchQueue(Kind kind, std::string label, int threads);

private:
    // What the threads use, shared with them: a thread that outlives the queue object (its
    // last owner let go inside one of its tasks) never reads freed memory.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> tasks;
        bool stopping = false;
    };
    static void workerLoop(std::shared_ptr<State> state, const DispatchQueue* queue);

    Kind kind_;
    std::string label_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

// Runs a task once per flag, even when several threads ask at once.
using OnceFlag = std::once_flag;
template <class F>
void dispatchOnce(OnceFlag& flag, F&& f) {
    std::call_once(flag, std::forward<F>(f));
}

}  // namespace fnd
