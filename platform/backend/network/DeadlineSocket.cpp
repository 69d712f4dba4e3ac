/*
 * Tries each socket call without waiting, and polls only when the socket isn't ready. In receive()
 * and send(), a result or a real error returns at once, an interrupted call is repeated, and a
 * would-block goes to await(), which either allows another try or sets the error code. The
 * deadline is looked at only there, so bytes already waiting are still delivered after it.
 */
#include "platform/backend/network/DeadlineSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

#include <boost/beast/core/error.hpp>

namespace backend {

using namespace std::chrono;

size_t DeadlineSocket::receive(void* data, size_t size, boost::beast::error_code& ec) {
    for (;;) {
        ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
        if (n > 0) {
            ec = {};
            return size_t(n);
        }
        // Zero means the peer closed its side, because read_some() never passes an empty buffer.
        if (n == 0) {
            ec = boost::asio::error::eof;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            ec.assign(errno, boost::system::system_category());
            return 0;
        }
        if (!await(true, ec)) return 0;
    }
}

size_t DeadlineSocket::send(const Part* parts, size_t count, boost::beast::error_code& ec) {
    iovec vectors[kMostParts];
    // The array holds kMostParts entries, so count must not exceed that; write_some() stops
    // collecting there. iovec has no const form, but sendmsg() only reads the data.
    for (size_t i = 0; i < count; ++i) vectors[i] = {const_cast<void*>(parts[i].data), parts[i].size};
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = count;
    for (;;) {
        // A peer gone is an error to report, not a signal that ends the process.
        ssize_t n = ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            ec = {};
            return size_t(n);
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            ec.assign(errno, boost::system::system_category());
            return 0;
        }
        if (!await(false, ec)) return 0;
    }
}

bool DeadlineSocket::await(bool forReading, boost::beast::error_code& ec) {
    for (;;) {
        // The cast drops fractions, so less than one millisecond left already counts as a timeout.
        auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now()).count();
        if (left <= 0) {
            ec = boost::beast::error::timeout;
            return false;
        }
        pollfd one{fd_, short(forReading ? POLLIN : POLLOUT), 0};
        // The cap keeps the value within int; a poll that merely runs out loops again. With 150000
        // ms left, the waits are about 60000, 60000 and 30000.
        int ready = ::poll(&one, 1, int(std::min<long long>(left, 60'000)));
        if (ready > 0) return true;  // readable, writable, or in error: the next call says which
        if (ready < 0 && errno != EINTR) {
            ec.assign(errno, boost::system::system_category());
            return false;
        }
    }
}

}  // namespace backend
