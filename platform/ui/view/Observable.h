#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

// Ends an observation when it is destroyed (or on reset()). Safe if the observed object is
// gone first: the token only holds a weak link to it.
class ObservationToken {
public:
    ObservationToken() = default;
    explicit ObservationToken(std::function<void()> remove) : remove_(std::move(remove)) {}
    ObservationToken(ObservationToken&& o) noexcept : remove_(std::exchange(o.remove_, nullptr)) {}
    ObservationToken& operator=(ObservationToken&& o) noexcept {
        if (this != &o) {
            reset();
            remove_ = std::exchange(o.remove_, nullptr);
        }
        return *this;
    }
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken() { reset(); }

    void reset() {
        if (auto r = std::exchange(remove_, nullptr)) r();
    }
    bool isActive() const { return static_cast<bool>(remove_); }

private:
    std::function<void()> remove_;
};

// A value whose changes can be watched. Observers are called after the value changed, with
// the new and the old value, in the order they were added; one removed during delivery is not
// called any more.
template <class T>
class Observable {
public:
    using Observer = std::function<void(const T& newValue, const T& oldValue)>;

    Observable() : state_(std::make_shared<State>()) {}
    explicit Observable(T initial) : value_(std::move(initial)), state_(std::make_shared<State>()) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // Stores the value and tells every observer (also when the new value equals the old one,
    // as the platform's key-value observing does).
    void set(T v) {
        T old = std::exchange(value_, std::move(v));
        notify(old);
    }
    // Stores without telling anyone.
    void setSilently(T v) { value_ = std::move(v); }

    [[nodiscard]] ObservationToken observe(Observer observer) {
        uint64_t id = state_->nextId++;
        state_->entries.push_back({id, std::make_shared<Observer>(std::move(observer))});
        std::weak_ptr<State> weak = state_;
        return ObservationToken([weak, id] {
            if (auto s = weak.lock()) std::erase_if(s->entries, [id](const Entry& e) { return e.id == id; });
        });
    }

    // Observation tied to an owner's life: ends by itself once the owner is gone.
    template <class Owner>
    void observe(const std::shared_ptr<Owner>& owner, std::function<void(Owner&, const T&, const T&)> fn) {
        std::weak_ptr<Owner> weakOwner = owner;
        uint64_t id = state_->nextId++;
        std::weak_ptr<State> weakState = state_;
        state_->entries.push_back({id, std::make_shared<Observer>([weakOwner, weakState, id, fn](const T& n, const T& o) {
                                       if (auto strong = weakOwner.lock()) {
                                           fn(*strong, n, o);
                                       } else if (auto s = weakState.lock()) {
                                           std::erase_if(s->entries, [id](const Entry& e) { return e.id == id; });
                                       }
                                   })});
    }

    size_t observerCount() const { return state_->entries.size(); }

private:
    struct Entry {
        uint64_t id;
        std::shared_ptr<Observer> fn;
    };
    struct State {
        uint64_t nextId = 1;
        std::vector<Entry> entries;
    };

    void notify(const T& old) {
        auto snapshot = state_->entries;
        auto keep = state_;  // an observer may destroy the owner of this value
        for (auto& e : snapshot) {
            bool still = false;
            for (auto& cur : keep->entries)
                if (cur.id == e.id) still = true;
            if (still) (*e.fn)(value_, old);
            if (keep.use_count() == 1) return;  // the value itself is gone
        }
    }

    T value_{};
    std::shared_ptr<State> state_;
};

}  // namespace ui
