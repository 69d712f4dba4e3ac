#include "platform/foundation/DispatchQueue.h"

#include <future>

#include "platform/foundation/RunLoop.h"

namespace fnd {

namespace {
thread_local const DispatchQueue* tCurrentQueue = nullptr;
}

DispatchQueue::DispatchQueue(Kind kind, std::string label, int threads) : kind_(kind), label_(std::move(label)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { workerLoop(); });
}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // the last owner let go from inside one of our own tasks
        else if (t.joinable())
            t.join();
    }
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static auto queue = std::make_shared<DispatchQueue>(Kind::Main, "main", 0);
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static auto queue = std::make_shared<DispatchQueue>(Kind::Concurrent, "global", 4);
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
    return std::make_shared<DispatchQueue>(Kind::Serial, std::move(label), 1);
}

bool DispatchQueue::isCurrent() const {
    if (kind_ == Kind::Main) return RunLoop::main().isMainThread();
    return tCurrentQueue == this;
}

void DispatchQueue::async(Task task) {
    if (kind_ == Kind::Main) {
        RunLoop::main().post(std::move(task));
        return;
    }
    RunLoop::main().beginExternalWork();
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void DispatchQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        task();
        done.set_value();
    });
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

void DispatchQueue::workerLoop() {
    tCurrentQueue = this;
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping and drained
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        task = nullptr;
        RunLoop::main().endExternalWork();
    }
}

}  // namespace fnd
