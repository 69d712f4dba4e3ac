#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/control/ControlEvent.h"

namespace ui {

// The target-action table of a control or a bar button item. A target is held weakly; an entry
// is identified by (target, action, event), so adding the same one twice keeps one entry
// (cells re-wire their buttons on every reuse and one tap must run one action).
template <class Sender>
class TargetActions {
public:
    using Action = std::function<void(const std::shared_ptr<Sender>& sender)>;

    // `action` names the handler; with a null target the name alone identifies it.
    void add(const std::weak_ptr<void>& target, const std::string& action, Action fn, ControlEvent events) {
        const void* id = target.lock().get();
        for (uint32_t bit = 1; bit != 0; bit <<= 1) {
            auto event = static_cast<ControlEvent>(bit);
            if (!any(events & event)) continue;
            if (find(id, action, event) != entries_.end()) continue;
            entries_.push_back(Entry{target, id, id != nullptr, action, fn, event});
        }
    }

    // Member function handlers: the method itself is the action's identity.
    template <class T>
    void add(const std::shared_ptr<T>& target, void (T::*method)(const std::shared_ptr<Sender>&), ControlEvent events) {
        std::weak_ptr<T> weak = target;
        add(std::weak_ptr<void>(target), keyOf(method), [weak, method](const std::shared_ptr<Sender>& s) {
            if (auto t = weak.lock()) ((*t).*method)(s);
        }, events);
    }
    template <class T>
    void add(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent events) {
        std::weak_ptr<T> weak = target;
        add(std::weak_ptr<void>(target), keyOf(method), [weak, method](const std::shared_ptr<Sender>&) {
            if (auto t = weak.lock()) ((*t).*method)();
        }, events);
    }

    // An empty action removes every action of the target for those events; a null target every target.
    void remove(const void* target, const std::string& action, ControlEvent events) {
        std::erase_if(entries_, [&](const Entry& e) {
            return (target == nullptr || e.id == target) && (action.empty() || e.action == action) &&
                   any(e.event & events);
        });
    }
    template <class T, class M>
    void remove(const std::shared_ptr<T>& target, M method, ControlEvent events) {
        remove(target.get(), keyOf(method), events);
    }

    // Runs every live action registered for one of `events`, in the order they were added.
    void send(const std::shared_ptr<Sender>& sender, ControlEvent events) const {
        auto copy = entries_;
        for (const auto& e : copy) {
            if (!any(e.event & events)) continue;
            if (e.hadTarget && e.target.expired()) continue;
            if (e.fn) e.fn(sender);
        }
    }

    size_t count(ControlEvent events = ControlEvent::AllEvents) const {
        size_t n = 0;
        for (const auto& e : entries_)
            if (any(e.event & events)) ++n;
        return n;
    }
    std::vector<std::string> actionsFor(const void* target, ControlEvent event) const {
        std::vector<std::string> out;
        for (const auto& e : entries_)
            if (e.id == target && any(e.event & event)) out.push_back(e.action);
        return out;
    }
    bool empty() const { return entries_.empty(); }

    template <class M>
    static std::string keyOf(M method) {
        std::string key = typeid(M).name();
        key += ':';
        unsigned char bytes[sizeof(M)];
        std::memcpy(bytes, &method, sizeof(M));
        static const char* hex = "0123456789abcdef";
        for (unsigned char b : bytes) {
            key += hex[b >> 4];
            key += hex[b & 15];
        }
        return key;
    }

private:
    struct Entry {
        std::weak_ptr<void> target;
        const void* id;
        bool hadTarget;
        std::string action;
        Action fn;
        ControlEvent event;
    };
    typename std::vector<Entry>::const_iterator find(const void* id, const std::string& action, ControlEvent event) const {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->id == id && it->action == action && it->event == event) return it;
        return entries_.end();
    }

    std::vector<Entry> entries_;
};

}  // namespace ui
