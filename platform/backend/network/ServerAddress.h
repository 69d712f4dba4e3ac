#pragma once

#include <optional>
#include <string>

namespace backend {

// Where a served backend listens, from its URL ("http://HOST:PORT", "http://[::1]:PORT").
struct ServerAddress {
    std::string host;
    std::string port;
    std::string url;  // normalised, without a trailing slash

    // Nothing (and why in `error`) for anything but a plain http URL with a host.
    static std::optional<ServerAddress> parse(const std::string& url, std::string& error);
    // The Host header's value.
    std::string hostHeader() const;
};

}  // namespace backend
