// The payload a device receives for a push: the platform's "aps" dictionary plus the
// sender's own keys, whatever the sender put in its data.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/service/push/PushDelivery.h"

namespace {

using backend::Json;

struct DeliveryCase {
    const char* name;
    Json data;
    Json delivered;
};
void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

class PushDelivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(PushDelivery, ShownKeysUnderAps) {
    const auto& c = GetParam();
    Json delivered = backend::push::deliveredPayload(c.data);
    EXPECT_EQ(delivered, c.delivered) << delivered.dump();
    EXPECT_EQ(delivered.begin().key(), "aps") << "aps comes first";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PushDelivery,
    ::testing::Values(
        DeliveryCase{"LikePush",
                     Json{{"alert", "小明赞了你的动态"}, {"badge", 3}, {"sound", "cheering.caf"}, {"activityId", "a1"},
                          {"userGender", 1}, {"notificationType", 0}},
                     Json{{"aps", Json{{"alert", "小明赞了你的动态"}, {"badge", 3}, {"sound", "cheering.caf"}}},
                          {"activityId", "a1"}, {"userGender", 1}, {"notificationType", 0}}},
        DeliveryCase{"OnlyCustomKeys", Json{{"activityId", "a2"}}, Json{{"aps", Json::object()}, {"activityId", "a2"}}},
        // "Increment" with no installation to raise: no number to show, so no badge.
        DeliveryCase{"BadgeNotANumber", Json{{"alert", "x"}, {"badge", "Increment"}}, Json{{"aps", Json{{"alert", "x"}}}}},
        DeliveryCase{"SendersOwnApsIgnored",
                     Json{{"aps", Json{{"alert", "伪造"}, {"badge", 99}}}, {"alert", "真的"}},
                     Json{{"aps", Json{{"alert", "真的"}}}}},
        DeliveryCase{"DataNotAnObject", Json::array({1, 2}), Json{{"aps", Json::object()}}},
        DeliveryCase{"NullData", Json(), Json{{"aps", Json::object()}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
