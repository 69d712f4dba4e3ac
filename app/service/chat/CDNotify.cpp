/*
 * Ties the chat's events to notification names, so that adding, removing and posting meet on the
 * same key in the centre fetched at construction. Message posts carry the message value to the
 * handlers under their name, while the conversation post carries nothing.
 */
#include "app/service/chat/CDNotify.h"

#include "platform/foundation/Singletons.h"

std::shared_ptr<CDNotify> CDNotify::sharedInstance() { return fnd::Singletons::shared<CDNotify>(); }

CDNotify::CDNotify() : center_(fnd::NotificationCenter::defaultCenter()) {}

void CDNotify::addMsgReceiveObserver(const void* observer, Handler selector) {
    center_->addObserver(observer, kMsgReceive, std::move(selector));
}

void CDNotify::addMsgDeliveredObserver(const void* observer, Handler selector) {
    center_->addObserver(observer, kMsgDelivered, std::move(selector));
}

void CDNotify::addMsgObserver(const void* observer, Handler selector) {
    center_->addObserver(observer, kMsgUpdated, std::move(selector));
}

void CDNotify::addConvObserver(const void* observer, Handler selector) {
    center_->addObserver(observer, kConvUpdated, std::move(selector));
}

// An owner registered through addConvObserver as well stays registered there: that name is cleared
// by removeConvObserver alone.
void CDNotify::removeMsgObserver(const void* observer) {
    center_->removeObserver(observer, kMsgUpdated);
    center_->removeObserver(observer, kMsgDelivered);
    center_->removeObserver(observer, kMsgReceive);
}

void CDNotify::removeConvObserver(const void* observer) { center_->removeObserver(observer, kConvUpdated); }

void CDNotify::postMsgReceiveNotify(const fnd::Value& msg) { center_->post(kMsgReceive, msg); }

void CDNotify::postMsgDeliveredNotify(const fnd::Value& msg) { center_->post(kMsgDelivered, msg); }

void CDNotify::postMsgNotify(const fnd::Value& msg) { center_->post(kMsgUpdated, msg); }

// With no payload, a handler learns that something changed but not which conversation, so it has
// to read the rooms again.
void CDNotify::postConvNotify() { center_->post(kConvUpdated); }
