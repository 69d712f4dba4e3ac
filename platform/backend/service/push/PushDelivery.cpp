/*
 * Splits a push's data into one platform dictionary and the sender's remaining keys; data that is
 * not an object yields just that dictionary, empty.
 */
#include "platform/backend/service/push/PushDelivery.h"

#include <string_view>

namespace backend::push {

namespace {
constexpr std::string_view kAps = "aps";
constexpr std::string_view kAlert = "alert";
constexpr std::string_view kBadge = "badge";
constexpr std::string_view kSound = "sound";
}  // namespace

Json deliveredPayload(const Json& data) {
    Json aps = Json::object();
    Json out = Json::object();
    out[kAps] = Json::object();  // first, as the platform lays it out; filled at the end
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            if (key == kAlert || key == kSound) aps[key] = value;
            else if (key == kBadge) {
                // "Increment" or 2.5 fails this test and is dropped altogether, not moved to the
                // top level.
                if (value.is_number_integer()) aps[key] = value;
            } else if (key != kAps) out[key] = value;
        }
    }
    out[kAps] = std::move(aps);
    return out;
}

}  // namespace backend::push
