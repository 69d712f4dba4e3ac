// What the server counts a client by: an IPv4 address as itself, an IPv4-mapped IPv6 address as
// the IPv4 one, an IPv6 address by its /64 (one host or home has the whole of it).
#include <gtest/gtest.h>

#include "platform/backend/server/AddressPrefix.h"

namespace backendtest {
namespace {

struct PrefixCase {
    const char* name;
    const char* address;
    const char* prefix;
};

class AddressPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(AddressPrefixTest, Prefix) {
    const auto& c = GetParam();
    EXPECT_EQ(backend::addressPrefix(std::string(c.address)), c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Of, AddressPrefixTest,
    ::testing::Values(PrefixCase{"ipv4_as_itself", "203.0.113.7", "203.0.113.7"},
                      PrefixCase{"ipv4_neighbour_apart", "203.0.113.8", "203.0.113.8"},
                      PrefixCase{"ipv4_mapped_as_ipv4", "::ffff:203.0.113.7", "203.0.113.7"},
                      PrefixCase{"ipv6_host_part_dropped", "2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
                      PrefixCase{"ipv6_same_64_other_host", "2001:db8:1:2::1", "2001:db8:1:2::/64"},
                      PrefixCase{"ipv6_last_of_the_64", "2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
                      PrefixCase{"ipv6_next_64_apart", "2001:db8:1:3::1", "2001:db8:1:3::/64"},
                      PrefixCase{"ipv6_loopback", "::1", "::/64"},
                      PrefixCase{"not_an_address_kept", "in-process", "in-process"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backendtest
