#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

namespace testenv {

// A TCP proxy on loopback that plays a mobile network between devices and a server: it can go
// dark (nothing passes either way, what was sent waits), come back, reset every connection
// (as a hand-over does), and cut one connection between the server's write and the device:
// the first bytes from the server that hold a given text are dropped and that connection is
// reset. It keeps the first line of each connection ("GET /files/x HTTP/1.1"), so a test can count
// the requests that reached it. Runs on a thread of its own; every call may come from any thread.
class LineProxy {
public:
    enum class Line { Open, Dark, Reset };

    // Forwards 127.0.0.1:<port()> to `host`:`port`.
    LineProxy(const std::string& host, uint16_t port);
    explicit LineProxy(uint16_t port) : LineProxy("127.0.0.1", port) {}
    ~LineProxy();
    LineProxy(const LineProxy&) = delete;
    LineProxy& operator=(const LineProxy&) = delete;

    uint16_t port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void setDark(bool dark);
    // While refusing, every connection is reset at once, new ones too.
    void setRefusing(bool refusing);
    // Open: bytes pass; Dark: they wait; Reset: every connection breaks, new ones at once.
    void set(Line line);
    // How many connections began with a first line that starts with `start`.
    int requests(const std::string& start) const;
    // Every open connection is reset (both sides see a reset); new ones are taken as before.
    void resetAll();
    // Every open connection whose device began it with bytes holding `text` is reset (as
    // "GET /push": the push lines only).
    void resetOpenedWith(const std::string& text);
    // The next bytes from the server that hold `text` never reach the device: that connection
    // is reset instead.
    void cutWhenServerSends(const std::string& text);
    // Connections reset so far (by resetAll or a cut).
    int64_t resets() const { return resets_.load(); }
    // Cuts done so far.
    int64_t cuts() const { return cuts_.load(); }

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<int64_t> resets_{0}, cuts_{0};
    mutable std::mutex openingsMutex_;
    std::vector<std::string> openings_;  // first lines, in the order connections sent them
};

}  // namespace testenv
