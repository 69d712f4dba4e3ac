#pragma once

#include <string>

#include <boost/asio/ip/address.hpp>

namespace backend {

// What the server counts a client by: an IPv4 address as itself (an IPv4-mapped IPv6 one as
// the IPv4 address it maps), an IPv6 address by its /64, which one host or one home is handed
// whole ("2001:db8:1:2::/64"). Taken once, where a connection is accepted: every bound per
// address downstream (places, bodies, answers, the service's counts) is per prefix.
std::string addressPrefix(const boost::asio::ip::address& address);
// The same for an address as text; text that is no address is kept as it is.
std::string addressPrefix(const std::string& address);

}  // namespace backend
