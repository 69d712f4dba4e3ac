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
    // More are answered 503 and closed; the server takes at most what its open-file limit holds.
    size_t maxConnections = 8192;
    // Every bound "per address" counts a client's prefix: an IPv4 address, an IPv6 /64.
    // Connections one client address may hold at once (more are answered 503 and closed), so
    // one client cannot take every place.
    size_t maxConnectionsPerAddress = 64;
    // Push lines (the WebSockets at "/push") have places of their own, so they never take a
    // request's: at most this many in all, and few from one address (a device holds one).
    size_t maxPushLines = 8192;
    size_t maxPushLinesPerAddress = 8;
    // Lines whose installation has no user (yet) share this small part of them: a new line
    // waits here for its hello, a phone's line leaves it once its user is known. When it is
    // full, a newcomer takes the place of the oldest such line of the prefix holding most.
    size_t maxUserlessPushLines = 1024;
    // A line whose installation has a user is bounded by that (one line per installation, a
    // newer one replacing it); from one address at most this many such lines. Far above what one
    // office's or one carrier NAT's address serves at once (from tens to a few hundred phones:
    // a carrier hands out an address's 64K ports in blocks of hundreds), and an eighth of
    // maxPushLines, so one address never holds the server's lines.
    size_t maxSignedInPushLinesPerAddress = 1024;
    // A push line that brings nothing from the device for half of this is pinged, and given up
    // at the end of it (what it carried stays on the service for the device's next line): a line
    // gone dark, as in a lift or a hand-over between networks, is found out within this.
    double pushSilenceSeconds = 20;
    // A push line whose installation never had an account made or signed into on it ends
    // after this long (the device opens it again, and keeps it once its user is in).
    double userlessPushLineSeconds = 600;
    // The request bodies being read or answered at once hold at most this many bytes together,
    // each what has arrived of it (BodiesBudget): a body announced past a 64th of a quarter of
    // it takes only three quarters, and one client address at most `maxBodiesPerAddressBytes`
    // (never less than a body's cap); a request past either is answered 503 and closed.
    size_t maxBodiesInFlightBytes = size_t(128) << 20;
    size_t maxBodiesPerAddressBytes = size_t(16) << 20;
    // A body must keep coming: after its first `bodyGraceSeconds`, at least this many bytes a
    // second on average, else the connection is dropped then (a request of any size that comes
    // at that rate has room within `requestSeconds` only as far as it gets there).
    double minBodyBytesPerSecond = 4096;
    double bodyGraceSeconds = 2;
    double idleSeconds = 30;                 // a kept-alive connection waits this long for a request
    // A request's header must arrive whole this long after its first byte (a new connection's
    // first request: after the connection opened); a push line's hello this long after the upgrade.
    double headerSeconds = 10;
    double requestSeconds = 10;              // a request must arrive whole this long after it began
    size_t maxQueuedPushBytes = 8 * 1024 * 1024;  // a WebSocket reader further behind is cut off
    // The I/O thread pool: a quarter of the cores, at least two. They only read and write;
    // more of them take the CPU from the one writer that every write waits for.
    int threads = defaultIoThreads();
    // The threads doing the service's work for requests. Most of them, under load, wait for
    // their write's group to commit (no CPU): the more writes wait, the more each commit takes,
    // and reads still find threads free meanwhile.
    int workers = 32;
    // The operator's key for commands over the network ("backend_operator_key"); empty: none
    // are taken.
    std::string operatorKey;

    // "backend_server_listen" ("HOST:PORT"), "backend_server_public_url",
    // "backend_server_max_body_bytes", "backend_server_max_connections",
    // "backend_server_max_connections_per_address", "backend_server_idle_seconds",
    // "backend_server_header_seconds", "backend_server_request_seconds",
    // "backend_server_max_push_backlog_bytes", "backend_server_max_push_lines",
    // "backend_server_max_push_lines_per_address", "backend_server_max_userless_push_lines",
    // "backend_server_max_signed_in_push_lines_per_address",
    // "backend_server_push_silence_seconds", "backend_server_userless_push_line_seconds",
    // "backend_server_max_bodies_in_flight_bytes", "backend_server_max_bodies_per_address_bytes",
    // "backend_server_min_body_bytes_per_second", "backend_server_body_grace_seconds",
    // "backend_server_threads",
    // "backend_server_workers", "backend_operator_key".
    static ServerOptions fromSettings(const fnd::Settings& settings);
    // Takes "HOST:PORT" ("[::1]:PORT" for IPv6); the error text when it is not one.
    std::optional<std::string> setListen(const std::string& hostPort);
    // The URL of the listening address (with the port actually bound).
    std::string listenUrl(uint16_t boundPort) const;
    // A quarter of this machine's cores, at least two.
    static int defaultIoThreads();
};

}  // namespace backend
