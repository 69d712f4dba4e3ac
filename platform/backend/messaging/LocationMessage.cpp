/*
 * Makes a location message with both coordinates set together, so encodeContent() writes "_qzloc"
 * for it.
 */
#include "platform/backend/messaging/LocationMessage.h"

namespace backend {

std::shared_ptr<LocationMessage> LocationMessage::messageWithLatitude(double latitude, double longitude) {
    auto message = std::make_shared<LocationMessage>();
    message->setLocation(latitude, longitude);
    return message;
}

}  // namespace backend
