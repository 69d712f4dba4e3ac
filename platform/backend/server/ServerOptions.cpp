/*
 * Builds the server's options from settings and converts the listening address between text and a
 * host and port. Loading starts from a default ServerOptions and uses each number's own default as
 * its fallback, so a bad value costs only that one setting and is not reported. setListen strips
 * the brackets from an IPv6 host and listenUrl puts them back; in between the host is kept bare.
 */
#include "platform/backend/server/ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "platform/foundation/Settings.h"

namespace backend {

namespace {
// A value out of range gives the fallback, not the nearest bound: both 0 and 300 workers end as
// the default 32. NaN fails both comparisons, so it falls back too and never reaches the integer
// casts below.
double setting(const fnd::Settings& settings, const char* key, double fallback, double low, double high) {
    double v = settings.getDouble(key, fallback);
    return v >= low && v <= high ? v : fallback;
}
}  // namespace

// hardware_concurrency() may return 0 when the count is unknown; the floor covers that as well as
// small machines. 6 cores give 1, raised to 2; 16 give 4.
int ServerOptions::defaultIoThreads() { return std::max(2, int(std::thread::hardware_concurrency() / 4)); }

ServerOptions ServerOptions::fromSettings(const fnd::Settings& settings) {
    ServerOptions o;
    if (auto listen = settings.get("backend_server_listen"); !listen.empty()) {
        ServerOptions parsed;
        // setListen returns the error text, so an empty optional means success. Refused text
        // leaves the default host and port in place.
        if (!parsed.setListen(listen)) {
            o.host = parsed.host;
            o.port = parsed.port;
        }
    }
    o.publicUrl = settings.get("backend_server_public_url");
    o.maxBodyBytes = size_t(setting(settings, "backend_server_max_body_bytes", double(o.maxBodyBytes), 1024, 1e10));
    o.maxConnections = size_t(setting(settings, "backend_server_max_connections", double(o.maxConnections), 1, 1e6));
    o.maxConnectionsPerAddress = size_t(setting(settings, "backend_server_max_connections_per_address",
                                                double(o.maxConnectionsPerAddress), 1, 1e6));
    o.maxPushLines = size_t(setting(settings, "backend_server_max_push_lines", double(o.maxPushLines), 1, 1e6));
    o.maxPushLinesPerAddress = size_t(setting(settings, "backend_server_max_push_lines_per_address",
                                              double(o.maxPushLinesPerAddress), 1, 1e6));
    o.maxUserlessPushLines = size_t(setting(settings, "backend_server_max_userless_push_lines",
                                            double(o.maxUserlessPushLines), 1, 1e6));
    o.maxSignedInPushLinesPerAddress = size_t(setting(settings, "backend_server_max_signed_in_push_lines_per_address",
                                                      double(o.maxSignedInPushLinesPerAddress), 1, 1e6));
    o.pushSilenceSeconds = setting(settings, "backend_server_push_silence_seconds", o.pushSilenceSeconds, 0.01, 86400);
    o.userlessPushLineSeconds =
        setting(settings, "backend_server_userless_push_line_seconds", o.userlessPushLineSeconds, 0.01, 86400 * 30);
    o.maxBodiesInFlightBytes = size_t(setting(settings, "backend_server_max_bodies_in_flight_bytes",
                                              double(o.maxBodiesInFlightBytes), 1024, 1e12));
    o.maxBodiesPerAddressBytes = size_t(setting(settings, "backend_server_max_bodies_per_address_bytes",
                                                double(o.maxBodiesPerAddressBytes), 1024, 1e12));
    o.minBodyBytesPerSecond =
        setting(settings, "backend_server_min_body_bytes_per_second", o.minBodyBytesPerSecond, 1, 1e12);
    o.bodyGraceSeconds = setting(settings, "backend_server_body_grace_seconds", o.bodyGraceSeconds, 0.01, 86400);
    o.idleSeconds = setting(settings, "backend_server_idle_seconds", o.idleSeconds, 0.01, 86400);
    o.headerSeconds = setting(settings, "backend_server_header_seconds", o.headerSeconds, 0.01, 86400);
    o.requestSeconds = setting(settings, "backend_server_request_seconds", o.requestSeconds, 0.01, 86400);
    o.maxQueuedPushBytes =
        size_t(setting(settings, "backend_server_max_push_backlog_bytes", double(o.maxQueuedPushBytes), 1024, 1e10));
    o.operatorKey = settings.get("backend_operator_key");
    // The cast drops a fraction, so 2.9 becomes 2; the range check comes first and keeps the
    // result at 1 or more.
    o.threads = int(setting(settings, "backend_server_threads", o.threads, 1, 256));
    o.workers = int(setting(settings, "backend_server_workers", o.workers, 1, 256));
    return o;
}

std::optional<std::string> ServerOptions::setListen(const std::string& hostPort) {
    std::string hostPart, portPart;
    if (hostPort.starts_with("[")) {
        // In "[::1]:80" the "]:" is at index 4: the host is the 3 characters from index 1, the
        // port text starts at 6.
        auto close = hostPort.find("]:");
        if (close == std::string::npos) return "expected [IPv6]:PORT, got \"" + hostPort + "\"";
        hostPart = hostPort.substr(1, close - 1);
        portPart = hostPort.substr(close + 2);
    } else {
        auto colon = hostPort.rfind(':');
        if (colon == std::string::npos) return "expected HOST:PORT, got \"" + hostPort + "\"";
        hostPart = hostPort.substr(0, colon);
        portPart = hostPort.substr(colon + 1);
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
    // from_chars stops at the first non-digit, so "80x" leaves end short of the text and is
    // refused; a number too large for unsigned shows in ec.
    if (hostPart.empty() || portPart.empty() || ec != std::errc() || end != portPart.data() + portPart.size() ||
        value > 65535)
        return "expected HOST:PORT with a port from 0 to 65535, got \"" + hostPort + "\"";
    // Assigned only after every check, so refused text leaves the old address untouched.
    host = hostPart;
    port = uint16_t(value);
    return std::nullopt;
}

std::string ServerOptions::listenUrl(uint16_t boundPort) const {
    bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(boundPort);
}

}  // namespace backend
