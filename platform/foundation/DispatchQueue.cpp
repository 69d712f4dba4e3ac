#include "platform/foundation/DispatchQueue.h"

#include <future>

#include "platform/foundation/NeverDestroyed.h"
#include "platform/foundation/RunLoop.h"

namespace fnd {

namespace {
thread_local const DispatchQueue* tCurrentQueue = nullptr;
}

DispatchQueue::DispatchQueue(Kind kind, std::string label, int threads) : kind_(kind), label_(std::move(label)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back(workerLoop, state_, this);
}

DispatchQueue::~DispatchQueue() { stop(); }

void DispatchQueue::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(threadsMutex_);
        threads.swap(threads_);
    }
    for (auto& t : threads) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // stopped from inside one of our own tasks: the thread drains and ends by itself
        else if (t.joinable())
            t.join();
    }
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // Never destroyed: work still finishing on another queue's thread while the process exits
    // hands its result to the main queue, which must then still be there (it owns no thread).
    static NeverDestroyed<std::shared_ptr<DispatchQueue>> queue(std::make_shared<DispatchQueue>(Kind::Main, "main", 0));
    return queue.get();
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    // Never destroyed either: a destructor that runs while the process ends may still hand it
    // work, which is then dropped. The end of the process stops it (Singletons::teardown) after
    // its queued work, before any shared instance goes.
    static NeverDestroyed<std::shared_ptr<DispatchQueue>> queue(std::make_shared<DispatchQueue>(Kind::Concurrent, "global", 4));
    return queue.get();
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
    return std::make_shared<DispatchQueue>(Kind::Serial, std::move(label), 1);
}

bool DispatchQueue::isCurrent() const {
    if (kind_ == Kind::Main) return RunLoop::main().isMainThread();
    return tCurrentQueue == this;
}

void DispatchQueue::async(Task task) { enqueue(std::move(task)); }

bool DispatchQueue::enqueue(Task task) {
    if (kind_ == Kind::Main) {
        RunLoop::main().post(std::move(task));
        return true;
    }
    RunLoop::main().beginExternalWork();
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->stopping) {
            state_->tasks.push_back(std::move(task));
            task = nullptr;
        }
    }
    if (task) {  // stopped: nobody would run it
        RunLoop::main().endExternalWork();
        return false;
    }
    state_->wake.notify_one();
    return true;
}

void DispatchQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    if (!enqueue([&] {
            task();
            done.set_value();
        }))
        return;
    finished.wait();
}

void DispatchQueue::asyncAfter(double seconds, Task task) {
    if (kind_ == Kind::Main) {
        RunLoop::main().postAfter(seconds, std::move(task));
        return;
    }
    // The delay is measured on the main clock, so tests can step through it.
    RunLoop::main().postAfter(seconds, [weak = weak_from_this(), task = std::move(task)]() mutable {
        if (auto queue = weak.lock()) queue->async(std::move(task));
    });
}

void DispatchQueue::workerLoop(std::shared_ptr<State> state, const DispatchQueue* queue) {
    tCurrentQueue = queue;
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
            if (state->tasks.empty()) return;  // stopping and drained
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        task();
        task = nullptr;
        RunLoop::main().endExternalWork();
    }
}

}  // namespace fnd
