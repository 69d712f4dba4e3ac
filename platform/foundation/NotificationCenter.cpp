/*
 * Keeps a list of observer tokens and delivers each post to the matching ones. The mutex guards
 * the list and is not held while a callback runs, so callbacks may add, remove or post again.
 * Removal both erases the token and clears its active flag, because a post under way works from
 * its own copy of the list.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

#include "platform/foundation/Singletons.h"

namespace fnd {

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() { return Singletons::shared<NotificationCenter>(); }

NotificationCenter::TokenPtr NotificationCenter::addObserver(const void* owner, const std::string& name,
                                                             Callback callback, const void* sender) {
    auto token = std::make_shared<Token>();
    token->name = name;
    token->owner = owner;
    token->sender = sender;
    token->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    tokens_.push_back(token);
    return token;
}

void NotificationCenter::removeObserver(const TokenPtr& token) {
    if (!token) return;
    std::lock_guard lock(mutex_);
    token->active_ = false;
    std::erase(tokens_, token);
}

void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(tokens_, [&](const TokenPtr& t) {
        if (t->owner != owner) return false;
        t->active_ = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard lock(mutex_);
    std::erase_if(tokens_, [&](const TokenPtr& t) {
        if (t->owner != owner || t->name != name) return false;
        t->active_ = false;
        return true;
    });
}

// Only a Value holding an object has an identity; otherwise this is null, which never equals a set
// sender filter, so filtered observers skip such posts.
const void* NotificationCenter::identityOf(const Value& object) {
    if (auto o = object.asObject()) return o.get();
    return nullptr;
}

void NotificationCenter::post(const std::string& name, const Value& object, const Dictionary& userInfo) {
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<TokenPtr> targets;
    const void* sender = identityOf(notification.object);
    {
        std::lock_guard lock(mutex_);
        // The copied pointers keep the tokens alive during delivery. An observer added by a
        // callback is not among them and first hears a later post.
        for (const auto& t : tokens_)
            if (t->name == notification.name && (!t->sender || t->sender == sender)) targets.push_back(t);
    }
    for (const auto& t : targets) {
        bool active;
        {
            // Read again just before each call: if A's callback removes B, B is still in targets
            // but its flag is now false, so it is skipped.
            std::lock_guard lock(mutex_);
            active = t->active_;
        }
        if (active && t->callback) t->callback(notification);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(tokens_.begin(), tokens_.end(), [&](const TokenPtr& t) { return t->name == name; }));
}

}  // namespace fnd
