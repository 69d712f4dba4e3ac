/*
 * The location kind of typed message: the constructor fixes the media type, while the coordinates
 * stay unset until setLocation() is called.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/backend/messaging/TypedMessage.h"

namespace backend {

class LocationMessage : public TypedMessage {
public:
    LocationMessage() : TypedMessage(MediaType::Location) {}
    std::string className() const override { return "LocationMessage"; }

    static std::shared_ptr<LocationMessage> messageWithLatitude(double latitude, double longitude);
};

}  // namespace backend
