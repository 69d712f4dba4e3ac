// The device's request line against a scripted HTTP server on loopback: exchanges done on the
// caller's own thread (exchangeHere) and those handed to the line's thread (submit) share one
// kept-alive connection and keep their order; a connection the server closed, a server that
// never answers and one that ends each connection are all survived without a request lost or
// sent twice.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/backend/network/RequestLine.h"
#include "platform/backend/network/ServerAddress.h"

namespace backendtest {
namespace {

using namespace backend;
using namespace std::chrono_literals;

// How the server treats the request it just read (numbered from 0 in arrival order).
enum class Reply {
    answer,           // answers, keeps the connection
    answerThenClose,  // answers, then closes the connection as an idle one (no header says so)
    answerAndEnd,     // answers with "Connection: close" and closes
    silent,           // never answers
};

// One request as the server read it.
struct Seen {
    int connection = 0;  // numbered from 1 in the order accepted
    std::string body;
};

// A plain HTTP/1.1 server on a free loopback port that replies as `script` says after `delay`.
// Reads give up after 10 s, so a stuck client fails the test instead of hanging it.
class ScriptedServer {
public:
    explicit ScriptedServer(std::function<Reply(size_t)> script, std::chrono::milliseconds delay = 0ms)
        : script_(std::move(script)), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback port";
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~ScriptedServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : connections_) t.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void acceptAll() {
        for (int number = 1;; ++number) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0 || stopping_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            timeval limit{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            {
                std::lock_guard lock(mutex_);
                open_.push_back(fd);
            }
            connections_.emplace_back([this, fd, number] { serve(fd, number); });
        }
    }
    void serve(int fd, int connection) {
        std::string pending;
        for (;;) {
            auto body = readRequest(fd, pending);
            if (!body) break;
            size_t index;
            {
                std::lock_guard lock(mutex_);
                index = seen_.size();
                seen_.push_back({connection, *body});
            }
            Reply reply = script_(index);
            if (reply == Reply::silent) continue;  // reads on, answers nothing
            std::this_thread::sleep_for(delay_);
            std::string answer = R"({"code":0,"body":{"n":)" + std::to_string(index) + "}}";
            std::string text = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" +
                               std::string(reply == Reply::answerAndEnd ? "Connection: close\r\n" : "") +
                               "Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer;
            if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) break;
            if (reply != Reply::answer) break;
        }
        ::shutdown(fd, SHUT_RDWR);
        std::lock_guard lock(mutex_);
        std::erase(open_, fd);
        ::close(fd);
    }
    // One request's body; nothing once the client is gone.
    static std::optional<std::string> readRequest(int fd, std::string& pending) {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos)
            if (!receive(fd, pending)) return std::nullopt;
        std::string header = pending.substr(0, end);
        for (auto& c : header) c = char(std::tolower(static_cast<unsigned char>(c)));
        auto at = header.find("content-length:");
        size_t length = at == std::string::npos ? 0 : std::stoul(header.substr(at + 15));
        while (pending.size() < end + 4 + length)
            if (!receive(fd, pending)) return std::nullopt;
        std::string body = pending.substr(end + 4, length);
        pending.erase(0, end + 4 + length);
        return body;
    }
    static bool receive(int fd, std::string& into) {
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        into.append(buffer, size_t(n));
        return true;
    }

    std::function<Reply(size_t)> script_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // the acceptor's alone until it is joined
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<Seen> seen_;
};

// A request line on its own I/O thread, as the network transport runs it.
class RequestLineTest : public ::testing::Test {
protected:
    void start(const std::string& url, double timeoutSeconds = 5) {
        std::string error;
        auto address = ServerAddress::parse(url, error);
        ASSERT_TRUE(address) << error;
        line = std::make_shared<RequestLine>(io, *address, timeoutSeconds);
        thread = std::thread([this] { io.run(); });
    }
    void TearDown() override {
        if (line) {
            std::promise<void> closed;
            boost::asio::post(io, [&] {
                line->close();
                closed.set_value();
            });
            closed.get_future().wait();
        }
        work.reset();
        if (thread.joinable()) thread.join();
    }
    // Handed to the line's thread; the answer once it comes.
    std::future<Answer> submit(const std::string& body) {
        auto answer = std::make_shared<std::promise<Answer>>();
        auto future = answer->get_future();
        line->submit(body, [answer](Answer a) { answer->set_value(std::move(a)); });
        return future;
    }
    // Done here when the line lets it, else handed over: as the transport's send() does.
    Answer send(const std::string& body) {
        if (auto here = line->exchangeHere(body)) return std::move(*here);
        return submit(body).get();
    }
    static std::vector<std::string> bodies(const std::vector<Seen>& seen) {
        std::vector<std::string> out;
        for (const auto& s : seen) out.push_back(s.body);
        return out;
    }

    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
    std::shared_ptr<RequestLine> line;
    std::thread thread;
};

TEST_F(RequestLineTest, CallersThreadOnlyOnAWarmIdleConnectionInOrder) {
    ScriptedServer server([](size_t) { return Reply::answer; });
    start(server.url());
    // No connection yet: nothing can be done here.
    EXPECT_FALSE(line->exchangeHere("0"));
    EXPECT_EQ(submit("0").get().body.value("n", -1), 0);
    // Warm and idle: done on this thread, on the same connection.
    auto here = line->exchangeHere("1");
    ASSERT_TRUE(here);
    EXPECT_TRUE(here->ok());
    EXPECT_EQ(here->body.value("n", -1), 1);
    for (int i = 2; i < 40; ++i) EXPECT_EQ(send(std::to_string(i)).body.value("n", -1), i);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 40u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].body, std::to_string(i));
        EXPECT_EQ(seen[i].connection, 1);
    }
}

TEST_F(RequestLineTest, HandedOverAndHereKeepTheOrderTheyWereMadeIn) {
    // Slow answers, so that requests pile up behind each other.
    ScriptedServer server([](size_t) { return Reply::answer; }, 20ms);
    start(server.url());
    ASSERT_TRUE(submit("warm").get().ok());
    std::vector<std::future<Answer>> handed;
    handed.push_back(submit("a"));
    handed.push_back(submit("b"));
    // Requests under way: this one may not overtake them.
    EXPECT_FALSE(line->exchangeHere("never"));
    handed.push_back(submit("c"));
    for (auto& f : handed) EXPECT_TRUE(f.get().ok());

    // One made here while others are handed over from another thread meanwhile: each comes
    // after what was made before it, and every one is answered once.
    std::atomic<bool> begun{false};
    std::thread other([&] {
        while (!begun) std::this_thread::yield();
        std::vector<std::future<Answer>> more;
        for (int i = 0; i < 5; ++i) more.push_back(submit("m" + std::to_string(i)));
        for (auto& f : more) EXPECT_TRUE(f.get().ok());
    });
    begun = true;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(send("h" + std::to_string(i)).ok());
    other.join();
    auto all = bodies(server.seen());
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4), (std::vector<std::string>{"warm", "a", "b", "c"}));
    std::vector<std::string> fromHere, fromOther;
    for (size_t i = 4; i < all.size(); ++i) (all[i][0] == 'h' ? fromHere : fromOther).push_back(all[i]);
    EXPECT_EQ(fromHere, (std::vector<std::string>{"h0", "h1", "h2", "h3", "h4"}));
    EXPECT_EQ(fromOther, (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4"}));
}

struct ConnectionCase {
    const char* name;
    Reply first;            // how the warm-up request is treated
    int secondConnection;   // the connection the next request arrives on
};

class LineConnectionTest : public RequestLineTest, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(LineConnectionTest, NextRequestArrivesOnce) {
    const Reply first = GetParam().first;
    ScriptedServer server([first](size_t index) { return index == 0 ? first : Reply::answer; });
    start(server.url());
    ASSERT_TRUE(submit("first").get().ok());
    // The server's close may take a moment to reach this side; either way the request is
    // sent again at most once, on a new connection.
    std::this_thread::sleep_for(50ms);
    Answer answer = send("second");
    EXPECT_TRUE(answer.ok()) << answer.message;
    EXPECT_EQ(answer.body.value("n", -1), 1);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].body, "second");
    EXPECT_EQ(seen[1].connection, GetParam().secondConnection);
}

INSTANTIATE_TEST_SUITE_P(Line, LineConnectionTest,
                         ::testing::Values(ConnectionCase{"kept", Reply::answer, 1},
                                           ConnectionCase{"idle_closed", Reply::answerThenClose, 2},
                                           ConnectionCase{"conn_close", Reply::answerAndEnd, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestLineTest, SilentServerTimesOutHereAndTheLineGoesOn) {
    ScriptedServer server([](size_t index) { return index == 1 ? Reply::silent : Reply::answer; });
    start(server.url(), 0.3);
    ASSERT_TRUE(submit("warm").get().ok());
    auto started = std::chrono::steady_clock::now();
    auto stuck = line->exchangeHere("stuck");
    ASSERT_TRUE(stuck);  // given up here, not handed over and sent again
    EXPECT_FALSE(stuck->ok());
    EXPECT_NE(stuck->message.find("no answer in time"), std::string::npos) << stuck->message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // The stuck connection is dropped: the next request goes on a new one and is answered.
    Answer next = send("next");
    EXPECT_TRUE(next.ok()) << next.message;
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(bodies(seen), (std::vector<std::string>{"warm", "stuck", "next"}));
    EXPECT_EQ(seen[2].connection, 2);
}

TEST_F(RequestLineTest, ClosedLineRefusesHereAndAnswersWaitingOnes) {
    ScriptedServer server([](size_t) { return Reply::answer; });
    start(server.url());
    ASSERT_TRUE(submit("warm").get().ok());
    std::promise<void> closed;
    boost::asio::post(io, [&] {
        line->close();
        closed.set_value();
    });
    closed.get_future().wait();
    EXPECT_FALSE(line->exchangeHere("after"));
    Answer after = submit("after").get();
    EXPECT_FALSE(after.ok());
    EXPECT_EQ(server.seen().size(), 1u);
}

}  // namespace
}  // namespace backendtest
