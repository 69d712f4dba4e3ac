#pragma once

#include <chrono>
#include <cstddef>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

namespace backend {

// A connected socket's descriptor read and written on the calling thread, every call bounded
// by one deadline (beast::error::timeout past it), whatever the descriptor's blocking mode.
// Enough of a synchronous stream for beast's http::read and http::write.
class DeadlineSocket {
public:
    DeadlineSocket(int fd, std::chrono::steady_clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

    template <class MutableBuffers>
    size_t read_some(const MutableBuffers& buffers, boost::beast::error_code& ec) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
            boost::asio::mutable_buffer b = *it;
            if (b.size() > 0) return receive(b.data(), b.size(), ec);
        }
        ec = {};
        return 0;
    }

    template <class ConstBuffers>
    size_t write_some(const ConstBuffers& buffers, boost::beast::error_code& ec) {
        Part parts[kMostParts];
        size_t count = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers) && count < kMostParts; ++it) {
            boost::asio::const_buffer b = *it;
            if (b.size() > 0) parts[count++] = {b.data(), b.size()};
        }
        if (count == 0) {
            ec = {};
            return 0;
        }
        return send(parts, count, ec);
    }

    // The forms a synchronous stream must also have; every call made here passes an error code.
    template <class MutableBuffers>
    size_t read_some(const MutableBuffers& buffers) {
        return orThrow([&](boost::beast::error_code& ec) { return read_some(buffers, ec); });
    }

    template <class ConstBuffers>
    size_t write_some(const ConstBuffers& buffers) {
        return orThrow([&](boost::beast::error_code& ec) { return write_some(buffers, ec); });
    }

private:
    template <class Call>
    static size_t orThrow(Call call) {
        boost::beast::error_code ec;
        size_t n = call(ec);
        if (ec) throw boost::system::system_error(ec);
        return n;
    }

    // Buffers sent in one call at most; the rest go in the next (write_some may write less).
    static constexpr size_t kMostParts = 16;
    struct Part {
        const void* data = nullptr;
        size_t size = 0;
    };
    size_t receive(void* data, size_t size, boost::beast::error_code& ec);
    size_t send(const Part* parts, size_t count, boost::beast::error_code& ec);
    // Waits until the descriptor can be read (or written); false (and `ec` set) when it cannot
    // before the deadline.
    bool await(bool forReading, boost::beast::error_code& ec);

    int fd_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace backend
