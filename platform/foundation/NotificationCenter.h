#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace fnd {

struct Notification {
    std::string name;
    Value object;  // the sender or the thing the notification is about; may be null
    Dictionary userInfo;
};

// In-process notifications. Delivery is synchronous on the posting thread, in the order the
// observers were added. Removing an observer (any observer) from inside a delivery is safe:
// a removed observer is not called again, even later in the same post.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // Keeps an observation alive; removing it (or letting the centre drop it) ends it.
    class Token {
    public:
        bool active() const { return active_; }

    private:
        friend class NotificationCenter;
        std::string name;
        const void* owner = nullptr;
        const void* sender = nullptr;
        Callback callback;
        bool active_ = true;
    };
    using TokenPtr = std::shared_ptr<Token>;

    static std::shared_ptr<NotificationCenter> defaultCenter();

    // `owner` groups observations so that removeObserver(owner) ends them all.
    // `sender`, when given, limits delivery to posts whose object is that identity.
    TokenPtr addObserver(const void* owner, const std::string& name, Callback callback,
                         const void* sender = nullptr);
    void removeObserver(const TokenPtr& token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, const Value& object = {}, const Dictionary& userInfo = {});
    void post(const Notification& notification);

    size_t observerCount(const std::string& name);

    // The identity a post's object is compared with when a sender filter is set.
    static const void* identityOf(const Value& object);

private:
    std::mutex mutex_;
    std::vector<TokenPtr> tokens_;
};

}  // namespace fnd
