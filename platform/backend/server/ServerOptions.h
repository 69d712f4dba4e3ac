#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fnd {
class Settings;
}

namespace backend {

// How the served backend listens and what it bears from its clients. Loopback unless told
// otherwise; every limit is a setting.
struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8642;
    // The base URL devices reach the service under (file URLs are made from it); empty: the
    // listening address.
    std::string publicUrl;
    size_t maxBodyBytes = 16 * 1024 * 1024;  // a larger request is answered 413
    size_t maxConnections = 1024;            // more are answered 503 and closed
    double idleSeconds = 30;                 // a kept-alive connection waits this long for a request
    double requestSeconds = 10;              // a request must arrive whole this long after it began
    size_t maxQueuedPushBytes = 8 * 1024 * 1024;  // a WebSocket reader further behind is cut off
    int threads = 4;                         // the I/O thread pool
    // The operator's key for commands over the network ("backend_operator_key"); empty: none
    // are taken.
    std::string operatorKey;

    // "backend_server_listen" ("HOST:PORT"), "backend_server_public_url",
    // "backend_server_max_body_bytes", "backend_server_max_connections",
    // "backend_server_idle_seconds", "backend_server_request_seconds",
    // "backend_server_max_push_backlog_bytes", "backend_server_threads", "backend_operator_key".
    static ServerOptions fromSettings(const fnd::Settings& settings);
    // Takes "HOST:PORT" ("[::1]:PORT" for IPv6); the error text when it is not one.
    std::optional<std::string> setListen(const std::string& hostPort);
    // The URL of the listening address (with the port actually bound).
    std::string listenUrl(uint16_t boundPort) const;
};

}  // namespace backend
