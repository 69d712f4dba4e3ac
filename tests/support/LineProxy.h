#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testenv {

// A line on loopback between clients and a server. Open, it passes bytes both ways. Dark, it
// passes nothing and refuses nothing: what clients send waits in the line (a stalled network)
// and goes on when the line is open again. Reset, it breaks every connection, and every new one
// at once, with a TCP reset. It keeps the first line of each connection ("GET /files/x
// HTTP/1.1"), so a test can count the requests that reached the server.
class LineProxy {
public:
    enum class Line { Open, Dark, Reset };

    explicit LineProxy(int upstreamPort) : upstreamPort_(upstreamPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LineProxy() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    LineProxy(const LineProxy&) = delete;
    LineProxy& operator=(const LineProxy&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void set(Line line) { line_ = line; }

    // How many connections began with a first line that starts with `start`.
    int requests(const std::string& start) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(firstLines_.begin(), firstLines_.end(),
                                              [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }

private:
    struct Pair {
        int client = -1;
        int upstream = -1;  // made when there is something to pass on
        std::string toUpstream, toClient;
        std::string firstLine;
        bool firstLineDone = false;
        bool clientGone = false, upstreamGone = false;
    };

    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    static void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

    // Closes with a reset instead of an orderly end.
    static void breakOff(int fd) {
        if (fd < 0) return;
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
    }

    static void closePair(Pair& p) {
        if (p.client >= 0) ::close(p.client);
        if (p.upstream >= 0) ::close(p.upstream);
        p.client = p.upstream = -1;
    }

    void noteFirstLine(Pair& p, const char* data, size_t n) {
        if (p.firstLineDone) return;
        p.firstLine.append(data, n);
        auto end = p.firstLine.find("\r\n");
        if (end == std::string::npos && p.firstLine.size() < 4096) return;
        if (end != std::string::npos) p.firstLine.resize(end);
        p.firstLineDone = true;
        std::lock_guard lock(mutex_);
        firstLines_.push_back(p.firstLine);
    }

    // Reads what is there; false once the other end is gone.
    static bool drain(int fd, std::string& into, Pair* firstLineOf, LineProxy* self) {
        char buffer[16384];
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                if (firstLineOf) self->noteFirstLine(*firstLineOf, buffer, static_cast<size_t>(n));
                into.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            return false;
        }
    }

    static bool flush(int fd, std::string& from) {
        while (!from.empty()) {
            ssize_t n = ::send(fd, from.data(), from.size(), MSG_NOSIGNAL);
            if (n > 0) {
                from.erase(0, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    void run() {
        std::vector<Pair> pairs;
        while (!stopping_) {
            const Line line = line_.load();
            if (line == Line::Reset) {
                for (auto& p : pairs) {
                    breakOff(p.client);
                    breakOff(p.upstream);
                }
                pairs.clear();
            }
            if (line == Line::Open) {
                for (auto& p : pairs) {
                    if (p.upstream >= 0 || p.toUpstream.empty()) continue;
                    p.upstream = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in address = loopback(upstreamPort_);
                    if (p.upstream < 0 || ::connect(p.upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                        p.upstreamGone = true;
                    else
                        nonBlocking(p.upstream);
                }
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& p : pairs) {
                const bool passing = line == Line::Open;
                fds.push_back({p.client, static_cast<short>(POLLIN | (passing && !p.toClient.empty() ? POLLOUT : 0)), 0});
                fds.push_back({p.upstream, static_cast<short>(POLLIN | (passing && !p.toUpstream.empty() ? POLLOUT : 0)), 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (size_t i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                const pollfd& c = fds[1 + 2 * i];
                const pollfd& u = fds[2 + 2 * i];
                if ((c.revents & (POLLIN | POLLHUP | POLLERR)) && !drain(p.client, p.toUpstream, &p, this)) p.clientGone = true;
                if (p.upstream >= 0 && (u.revents & (POLLIN | POLLHUP | POLLERR)) && !drain(p.upstream, p.toClient, nullptr, this))
                    p.upstreamGone = true;
                if (line != Line::Open) continue;
                if ((c.revents & POLLOUT) && !flush(p.client, p.toClient)) p.clientGone = true;
                if (p.upstream >= 0 && (u.revents & POLLOUT) && !flush(p.upstream, p.toUpstream)) p.upstreamGone = true;
            }
            for (auto it = pairs.begin(); it != pairs.end();) {
                if (it->clientGone || (it->upstreamGone && it->toClient.empty())) {
                    closePair(*it);
                    it = pairs.erase(it);
                } else {
                    ++it;
                }
            }
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0) continue;
                if (line_.load() == Line::Reset) {  // as the line is now, not when this round began
                    breakOff(fd);
                    continue;
                }
                nonBlocking(fd);
                Pair p;
                p.client = fd;
                pairs.push_back(std::move(p));
            }
        }
        for (auto& p : pairs) closePair(p);
    }

    int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<Line> line_{Line::Open};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> firstLines_;
    std::thread thread_;
};

}  // namespace testenv
