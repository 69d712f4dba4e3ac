/*
 * Relays bytes between devices and a server on one asio thread, which is the only one to touch the
 * pairs and the line's state. An accepted device socket becomes a Pair, which connects to the
 * target and then runs a read loop in each direction; bytes go into a queue and are written out
 * unless the line is dark. The public calls post their changes to that thread, so they return
 * before the change has taken effect. The counters are atomic and the list of first lines has its
 * own mutex, because tests read those directly.
 */
#include "tests/support/LineProxy.h"

#include <array>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace testenv {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

class Pair;

// What the proxy's connections share: the darkness, the pending cut, the open pairs.
struct LineState {
    bool dark = false;
    bool refusing = false;
    std::function<void(std::string)> opened;  // a connection's first line
    std::string cutText;
    std::set<std::shared_ptr<Pair>> pairs;
    // These point at the proxy's own counters. They stay valid because its destructor joins the
    // thread before the members go.
    std::atomic<int64_t>* resets = nullptr;
    std::atomic<int64_t>* cuts = nullptr;
};

// One device connection and its connection to the server; all on the proxy's thread.
class Pair : public std::enable_shared_from_this<Pair> {
public:
    Pair(tcp::socket device, asio::io_context& io, std::shared_ptr<LineState> line)
        : device_(std::move(device)), server_(io), line_(std::move(line)) {}

    void start(const tcp::endpoint& to) {
        // The handlers hold self, so the pair and the sockets and buffers they refer to live until
        // the last one is gone. That needs a Pair owned by a shared_ptr before start is called.
        server_.async_connect(to, [self = shared_from_this()](boost::system::error_code ec) {
            // A server that can't be reached shows up at the device as a reset, and isn't added to
            // the reset counter; counting is left to the callers of reset().
            if (ec) return self->reset();
            boost::system::error_code ignored;
            self->server_.set_option(tcp::no_delay(true), ignored);
            self->device_.set_option(tcp::no_delay(true), ignored);
            self->read(self->device_, self->server_, self->toServer_, false);
            self->read(self->server_, self->device_, self->toDevice_, true);
        });
    }
    // Held bytes go on once the line is lit again.
    void relight() {
        flush(server_, toServer_);
        flush(device_, toDevice_);
    }
    // What the device sent first.
    const std::string& opening() const { return opening_; }
    // A reset on both sides: nothing more passes.
    void reset() {
        // Both directions and the public calls can end up here, so a second call must do nothing.
        if (closed_) return;
        closed_ = true;
        boost::system::error_code ignored;
        for (tcp::socket* s : {&device_, &server_}) {
            // Lingering for zero seconds makes close send a TCP reset and drop unsent data, where
            // a plain close would end the connection in good order.
            s->set_option(asio::socket_base::linger(true, 0), ignored);
            s->close(ignored);
        }
        line_->pairs.erase(shared_from_this());
    }

private:
    struct Direction {
        std::array<char, 16384> buffer;
        // Chunks read but not yet written, oldest first. Reading goes on in the dark, so this
        // grows until the line is lit again.
        std::deque<std::string> held;
        bool writing = false;
    };

    void read(tcp::socket& from, tcp::socket& to, Direction& d, bool fromServer) {
        from.async_read_some(asio::buffer(d.buffer),
                             [self = shared_from_this(), &from, &to, &d, fromServer](boost::system::error_code ec, size_t n) {
                                 if (self->closed_) return;
                                 if (ec) return self->reset();
                                 std::string bytes(d.buffer.data(), n);
                                 // Only the first chunk from the device counts as its opening. If
                                 // it holds no line break, find gives npos and the whole chunk is
                                 // passed on as the first line.
                                 if (!fromServer && self->opening_.empty()) {
                                     self->opening_ = bytes;
                                     if (self->line_->opened) self->line_->opened(bytes.substr(0, bytes.find("\r\n")));
                                 }
                                 auto& cut = self->line_->cutText;
                                 // The search runs before the bytes are queued, so the chunk
                                 // holding the text never reaches the device. Clearing the text
                                 // makes the cut happen once; later connections pass it through.
                                 if (fromServer && !cut.empty() && bytes.find(cut) != std::string::npos) {
                                     cut.clear();
                                     ++*self->line_->cuts;
                                     ++*self->line_->resets;
                                     return self->reset();
                                 }
                                 d.held.push_back(std::move(bytes));
                                 self->flush(to, d);
                                 self->read(from, to, d, fromServer);
                             });
    }
    void flush(tcp::socket& to, Direction& d) {
        // At most one write per direction may be under way, or chunks could interleave. The
        // write's handler calls flush again, which empties the queue one chunk at a time; going
        // dark stops it after the current chunk.
        if (closed_ || d.writing || d.held.empty() || line_->dark) return;
        d.writing = true;
        // The handler keeps this string alive, since async_write uses the memory until it
        // completes.
        auto bytes = std::make_shared<std::string>(std::move(d.held.front()));
        d.held.pop_front();
        asio::async_write(to, asio::buffer(*bytes), [self = shared_from_this(), &to, &d, bytes](boost::system::error_code ec, size_t) {
            d.writing = false;
            if (self->closed_) return;
            if (ec) return self->reset();
            self->flush(to, d);
        });
    }

    tcp::socket device_, server_;
    std::shared_ptr<LineState> line_;
    Direction toServer_, toDevice_;
    std::string opening_;
    bool closed_ = false;
};

}  // namespace

struct LineProxy::Impl {
    asio::io_context io{1};
    // Keeps run() from returning when no other work is pending.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    tcp::acceptor acceptor{io};
    tcp::endpoint target;
    std::shared_ptr<LineState> line = std::make_shared<LineState>();

    void accept() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket device) {
            // Closing the acceptor ends the accept loop here; other errors fall through and the
            // loop goes on.
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (!ec) {
                auto pair = std::make_shared<Pair>(std::move(device), io, line);
                line->pairs.insert(pair);
                if (line->refusing) {
                    // The pair is already in the set, and reset() takes it out again, so a refused
                    // device leaves nothing behind.
                    pair->reset();
                    ++*line->resets;
                } else {
                    pair->start(target);
                }
            }
            accept();
        });
    }
};

LineProxy::LineProxy(const std::string& host, uint16_t port) : impl_(std::make_shared<Impl>()) {
    impl_->line->resets = &resets_;
    impl_->line->cuts = &cuts_;
    // Runs on the proxy's thread while a test may be in requests(), hence the lock.
    impl_->line->opened = [this](std::string first) {
        std::lock_guard lock(openingsMutex_);
        openings_.push_back(std::move(first));
    };
    // make_address takes a numeric address only and throws on a host name.
    impl_->target = tcp::endpoint(asio::ip::make_address(host), port);
    tcp::endpoint here(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(here.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(here);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    // The first accept is queued before the thread starts, so run() finds it waiting.
    impl_->accept();
    thread_ = std::thread([impl = impl_] { impl->io.run(); });
}

LineProxy::~LineProxy() {
    asio::post(impl_->io, [impl = impl_] {
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
        // A copy, because reset() erases the pair from the original set while the loop is walking
        // it.
        auto pairs = impl->line->pairs;
        for (const auto& p : pairs) p->reset();
        impl->work.reset();
        impl->io.stop();
    });
    thread_.join();
}

void LineProxy::setDark(bool dark) {
    asio::post(impl_->io, [impl = impl_, dark] {
        impl->line->dark = dark;
        if (dark) return;
        auto pairs = impl->line->pairs;
        for (const auto& p : pairs) p->relight();
    });
}

void LineProxy::setRefusing(bool refusing) {
    asio::post(impl_->io, [impl = impl_, refusing] { impl->line->refusing = refusing; });
}

void LineProxy::set(Line line) {
    // Refusing is posted before resetAll, so a device that connects in between is either turned
    // away or already in the set and reset with the rest.
    setRefusing(line == Line::Reset);
    setDark(line == Line::Dark);
    if (line == Line::Reset) resetAll();
}

int LineProxy::requests(const std::string& start) const {
    std::lock_guard lock(openingsMutex_);
    int n = 0;
    // rfind from position 0 tests for a prefix only: "GET /files" counts "GET /files/x HTTP/1.1".
    // An empty start counts them all.
    for (const auto& first : openings_) n += first.rfind(start, 0) == 0;
    return n;
}

void LineProxy::resetAll() {
    asio::post(impl_->io, [impl = impl_, this] {
        auto pairs = impl->line->pairs;
        for (const auto& p : pairs) p->reset();
        resets_ += int64_t(pairs.size());
    });
}

void LineProxy::resetOpenedWith(const std::string& text) {
    asio::post(impl_->io, [impl = impl_, text, this] {
        auto pairs = impl->line->pairs;
        for (const auto& p : pairs)
            if (p->opening().find(text) != std::string::npos) {
                p->reset();
                ++resets_;
            }
    });
}

void LineProxy::cutWhenServerSends(const std::string& text) {
    asio::post(impl_->io, [impl = impl_, text] { impl->line->cutText = text; });
}

}  // namespace testenv
