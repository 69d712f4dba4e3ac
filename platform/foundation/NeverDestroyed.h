#pragma once

#include <utility>

namespace fnd {

// A static object whose destructor never runs: for what must still answer while the process
// ends, when code on other threads or in later static destructors may reach it. What it holds
// stays reachable until the end, so it is not a leak.
template <class T>
class NeverDestroyed {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args) : value_(std::forward<Args>(args)...) {}
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return value_; }

private:
    union {
        T value_;
    };
};

}  // namespace fnd
