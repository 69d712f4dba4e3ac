#pragma once

#include <functional>
#include <string>

#include "platform/backend/protocol/Message.h"

namespace backend {

// How a device reaches the service. The in-process transport runs the service on its own
// thread; a loopback server could take its place without the SDK noticing.
class Transport {
public:
    using Completion = std::function<void(Answer)>;
    using PushReceiver = std::function<void(const Json& payload)>;

    virtual ~Transport() = default;
    // An answer may hold the records it shows in several places once (Answer::shared);
    // Client::send expands it for readers that do not decode it themselves.
    // Blocks the calling thread until the answer is there; never needs the main queue.
    virtual Answer send(const Request& request) = 0;
    // Answers on the main queue.
    virtual void sendAsync(Request request, Completion completion) = 0;
    // Remote notifications for a running device; called on a background thread. `owner`
    // tells apart several clients of one installation; an empty receiver removes the owner's.
    virtual void setPushReceiver(const std::string& installationId, const void* owner, PushReceiver receiver) = 0;
    // The base URL under which the service serves files.
    virtual std::string baseUrl() const = 0;

    // The device this line serves: a request carrying its application keys and installation
    // (id and secret), which a network line presents to open its push channel. In process
    // nothing needs it.
    virtual void setDeviceIdentity(const Request& identity) { (void)identity; }

    // The push line's state: observers hear false when it drops and true when it is back
    // (called on a background thread); an empty observer removes the owner's. A line in
    // the same process never drops.
    using LinkObserver = std::function<void(bool up)>;
    virtual void setLinkObserver(const void* owner, LinkObserver observer) {
        (void)owner;
        (void)observer;
    }
};

}  // namespace backend
