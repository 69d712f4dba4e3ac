/*
 * Cuts an address down to the text it is counted under.
 */
#include "platform/backend/server/AddressPrefix.h"

namespace backend {

namespace ip = boost::asio::ip;

std::string addressPrefix(const ip::address& address) {
    if (address.is_v4()) return address.to_string();
    const ip::address_v6& v6 = address.to_v6();
    // Tested before the cut below: mapped addresses all have a zero upper half and would share
    // "::/64".
    if (v6.is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    // 2001:db8:1:2:a::5 becomes "2001:db8:1:2::/64".
    for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
    return ip::address_v6(bytes).to_string() + "/64";
}

std::string addressPrefix(const std::string& address) {
    boost::system::error_code ec;
    auto parsed = ip::make_address(address, ec);
    return ec ? address : addressPrefix(parsed);
}

}  // namespace backend
