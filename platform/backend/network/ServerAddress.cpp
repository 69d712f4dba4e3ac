/*
 * Splits a server URL into host and port, and puts them together again for the Host header.
 * parse() cuts the scheme and trailing slashes, refuses what is more than an address, then
 * separates host from port, with IPv6 hosts in brackets. A refusal fills error and returns
 * nothing; on success error is left as it was.
 */
#include "platform/backend/network/ServerAddress.h"

#include <charconv>

namespace backend {

std::optional<ServerAddress> ServerAddress::parse(const std::string& url, std::string& error) {
    const std::string scheme = "http://";
    if (!url.starts_with(scheme)) {
        error = "the backend URL must start with http:// (got \"" + url + "\")";
        return std::nullopt;
    }
    std::string rest = url.substr(scheme.size());
    while (rest.ends_with("/")) rest.pop_back();
    if (rest.find_first_of("/?#@ ") != std::string::npos) {
        error = "the backend URL is a server's address only, like http://127.0.0.1:8642";
        return std::nullopt;
    }
    ServerAddress a;
    std::string portText = "80";
    if (rest.starts_with("[")) {
        auto close = rest.find(']');
        if (close == std::string::npos) {
            error = "unclosed IPv6 address in the backend URL";
            return std::nullopt;
        }
        // For [::1]:8642 the bracket closes at index 4, so the host is ::1 and the port text
        // starts at index 6.
        a.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') {
                error = "malformed backend URL";
                return std::nullopt;
            }
            portText = rest.substr(close + 2);
        }
    } else {
        auto colon = rest.rfind(':');
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos) portText = rest.substr(colon + 1);
    }
    unsigned port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first non-digit, so 80a parses as 80 and the end check refuses it.
    if (a.host.empty() || portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
        port == 0 || port > 65535) {
        error = "the backend URL needs a host and a port from 1 to 65535 (got \"" + url + "\")";
        return std::nullopt;
    }
    a.port = std::to_string(port);
    a.url = scheme + rest;
    return a;
}

std::string ServerAddress::hostHeader() const {
    // host is stored without brackets, so a colon in it means IPv6.
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + port;
}

}  // namespace backend
