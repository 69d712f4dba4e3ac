/*
 * Stands in for a stalled server by accepting loopback connections on its own thread and holding
 * them open in silence. The constructor binds and learns the port before the thread starts, so
 * url() is usable at once; the destructor raises a flag, joins the thread and then closes the
 * sockets.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testenv {

// A host outside the backend, on a free loopback port: it counts the connections that reach
// it and never answers them (a stalled server), until it is destroyed.
class CountingHost {
public:
    CountingHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // Port 0 lets the system choose a free port, and getsockname reads back which one. If any
        // step fails, port_ stays 0 and no thread is started.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~CountingHost() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        // Only the serving thread touches accepted_ until the join, so the list needs no lock.
        for (int fd : accepted_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    CountingHost(const CountingHost&) = delete;
    CountingHost& operator=(const CountingHost&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int connections() const { return connections_.load(); }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            // The 50 ms limit lets the loop notice stopping_ even when nobody connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            accepted_.push_back(fd);  // kept open, never answered
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::vector<int> accepted_;
    std::thread thread_;
};

}  // namespace testenv
