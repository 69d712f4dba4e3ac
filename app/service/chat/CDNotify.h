#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

// Names and posts the chat's in-process notifications on the default notification centre.
// Posting is synchronous: every observer has run when a post returns. Observers are keyed by
// an owner pointer, so one call removes an owner from several names.
class CDNotify {
public:
    using Handler = fnd::NotificationCenter::Callback;

    static constexpr const char* kMsgReceive = "NOTIFICATION_MESSAGE_RECEIVE";
    static constexpr const char* kMsgDelivered = "NOTIFICATION_MESSAGE_DELEVERED";
    static constexpr const char* kMsgUpdated = "NOTIFICATION_MESSAGE_UPDATED";
    static constexpr const char* kConvUpdated = "NOTIFICATION _CONV_UPDATED";

    static std::shared_ptr<CDNotify> sharedInstance();
    CDNotify();

    std::shared_ptr<fnd::NotificationCenter> center() const { return center_; }

    void addMsgReceiveObserver(const void* observer, Handler selector);
    void addMsgDeliveredObserver(const void* observer, Handler selector);
    void addMsgObserver(const void* observer, Handler selector);
    void addConvObserver(const void* observer, Handler selector);
    // From the updated, delivered and received names, in that order.
    void removeMsgObserver(const void* observer);
    void removeConvObserver(const void* observer);

    void postMsgReceiveNotify(const fnd::Value& msg);
    void postMsgDeliveredNotify(const fnd::Value& msg);
    void postMsgNotify(const fnd::Value& msg);
    void postConvNotify();

private:
    std::shared_ptr<fnd::NotificationCenter> center_;
};
