/*
 * Sends requests through the shared URL session and checks what comes back, with two kinds of
 * peer: handlers registered in the process for a base URL, and a small socket server on the
 * loopback address. Asynchronous sends go through sendAndWait, which turns the completion's
 * arguments into an Outcome, while sendBlocking hands back a response and error pair directly. The
 * server runs on its own thread and shares its list of requests with the test under a mutex. It
 * records a request before replying, so a client that has its answer can already find the request
 * in the list.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlSession.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A tiny HTTP server on 127.0.0.1 for the tests: answers each connection's one request with
// a fixed reply (or never answers, to provoke a timeout) and keeps what it was sent.
class LocalServer {
public:
    explicit LocalServer(std::string reply, bool silent = false) : reply_(std::move(reply)), silent_(silent) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in addr is still zero here, so bind lets the system pick a free one and
        // getsockname writes the chosen number back into addr. If a step fails, no thread is
        // started and port_ stays 0.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        // The socket is already listening at this point, so a client may connect as soon as the
        // constructor returns, even before the thread first polls.
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the polling loops, the join waits for serve() to leave, and
    // only then is the listener closed. Closed earlier, its descriptor could be polled after it
    // had gone or been reused. The joinable check covers a constructor that returned early, since
    // joining a thread that was never started throws.
    ~LocalServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Returns a copy made under the lock, because the server thread may append while the caller
    // reads.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Waits for a readable socket in small steps, so the destructor never waits long.
    bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stop_) {
            // A result of 0 means 20 ms passed with nothing to read, so the loop looks at stop_
            // again. A hang-up also counts as readable; the recv that follows then returns 0 or
            // less and ends the caller's loop.
            int rc = ::poll(&p, 1, 20);
            if (rc > 0) return true;
            if (rc < 0) return false;
        }
        return false;
    }

    // Serves one connection at a time from accept to close, so requests_ is in the order the
    // connections were accepted.
    void serve() {
        while (readable(listener_)) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buf[4096];
            size_t headerEnd = std::string::npos;
            size_t wanted = 0;
            while (readable(client)) {
                ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
                // The search covers all the text gathered so far, because the blank line ending
                // the headers may be split between two recv calls. Once found, it is not looked
                // for again.
                if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                    auto cl = request.find("Content-Length: ");
                    // Skips the 16 characters of the header's name, colon and space; stoul then
                    // stops at the line end. The comparison with headerEnd keeps the same words
                    // inside a body from counting. Without the header, wanted stays 0 and the
                    // request ends with its headers.
                    if (cl != std::string::npos && cl < headerEnd) wanted = std::stoul(request.substr(cl + 16));
                }
                // The 4 is the blank line's own length: with headerEnd at 100 and a body of 3
                // bytes, the request is complete at 107 bytes.
                if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + wanted) break;
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // Keeps the connection open and unanswered until the client closes it or the server
            // stops. Closing it here would give the client a dropped connection instead of a
            // timeout.
            if (silent_) {
                while (readable(client)) {
                    if (::recv(client, buf, sizeof buf, 0) <= 0) break;
                }
            } else {
                ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::string reply_;
    bool silent_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Started in the constructor's body, when the mutex and the list below are already built, and
    // joined before they are destroyed.
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

// "Connection: close" matches a server that closes after each reply: a client must open a new
// connection for its next request, so every request gets its own entry in the list.
const std::string kReply =
    "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nX-Reply: yes\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";

// Gives a port number that refuses connections: the system picks a free port for the bind, the
// number is read back, and the socket is closed without ever listening. This holds as long as
// nobody else takes the port meanwhile.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::optional<fnd::UrlResponse> response;
    fnd::MaybeError error;
};

class UrlSessionTest : public testenv::Test {
protected:
    Outcome sendAndWait(const fnd::UrlRequest& request) {
        Outcome out;
        fnd::UrlSession::shared()->send(request, [&](std::optional<fnd::UrlResponse> r, fnd::MaybeError e) {
            out.done = true;
            out.onMainThread = fnd::RunLoop::main().isMainThread();
            out.response = std::move(r);
            out.error = std::move(e);
        });
        EXPECT_FALSE(out.done);  // never called before the caller's task returns
        EXPECT_TRUE(runUntil([&] { return out.done; }, 30));
        return out;
    }
};

TEST_F(UrlSessionTest, InProcessHandlerAnswersOffTheMainThread) {
    // Starts as true, so a handler that never ran fails the later check as well.
    std::atomic<bool> handlerOnMain{true};
    fnd::UrlRequest seen;
    fnd::UrlSession::shared()->registerHandler("https://backend.local", [&](const fnd::UrlRequest& r) {
        handlerOnMain = fnd::RunLoop::main().isMainThread();
        seen = r;
        fnd::UrlResponse response;
        response.status = 200;
        response.headers["Content-Type"] = "application/json";
        // Echoes the body, so reading "{}" from the response shows that the bytes travelled both
        // ways.
        response.body = r.body;
        return std::make_pair(std::optional<fnd::UrlResponse>(response), fnd::MaybeError());
    });
    fnd::UrlRequest request;
    request.method = "POST";
    request.url = "https://backend.local/1/classes/Card";
    request.headers["X-App-Id"] = "app";
    request.body = {'{', '}'};
    auto out = sendAndWait(request);
    EXPECT_TRUE(out.onMainThread);
    EXPECT_FALSE(handlerOnMain);
    ASSERT_TRUE(out.response);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.response->status, 200);
    // The handler stored this header as "Content-Type"; finding it in lower case shows that the
    // lookup ignores case.
    EXPECT_EQ(out.response->header("content-type"), "application/json");
    EXPECT_EQ(out.response->bodyText(), "{}");
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.headers["X-App-Id"], "app");

    auto [blocking, err] = fnd::UrlSession::shared()->sendBlocking(request);
    ASSERT_TRUE(blocking);
    EXPECT_EQ(blocking->status, 200);
}

// A handler may return a response and an error together, or neither, but the caller must get
// exactly one of them. With both, the error wins and the response is dropped; with neither, a
// kBadResponse error is made up.
TEST_F(UrlSessionTest, HandlerAnswersBecomeOneResponseOrOneError) {
    auto session = fnd::UrlSession::shared();
    session->registerHandler("https://both.local", [](const fnd::UrlRequest&) {
        return std::make_pair(std::optional<fnd::UrlResponse>(fnd::UrlResponse{}),
                              fnd::MaybeError(fnd::Error(fnd::url_error::kNotConnected, fnd::kUrlErrorDomain)));
    });
    session->registerHandler("https://none.local", [](const fnd::UrlRequest&) {
        return std::make_pair(std::optional<fnd::UrlResponse>(), fnd::MaybeError());
    });
    struct Case {
        std::string url;
        int64_t code;
    };
    for (const auto& c : {Case{"https://both.local/x", fnd::url_error::kNotConnected},
                          Case{"https://none.local", fnd::url_error::kBadResponse}}) {
        fnd::UrlRequest request;
        request.url = c.url;
        auto out = sendAndWait(request);
        EXPECT_FALSE(out.response) << c.url;
        ASSERT_TRUE(out.error) << c.url;
        EXPECT_EQ(out.error->domain, fnd::kUrlErrorDomain);
        EXPECT_EQ(out.error->code, c.code);
    }
    // The URL belongs to a handler that would answer kNotConnected, so kBadUrl shows that the
    // method was refused without that handler's answer being used.
    fnd::UrlRequest bad;
    bad.method = "PATCH";
    bad.url = "https://both.local/x";
    EXPECT_EQ(session->sendBlocking(bad).second->code, fnd::url_error::kBadUrl);
}

TEST_F(UrlSessionTest, RealHttpToALocalServer) {
    LocalServer server(kReply);
    fnd::UrlRequest request;
    request.method = "POST";
    request.url = server.url("/upload?x=1");
    request.headers["X-Token"] = "abc";
    request.body = {'p', 'a', 'y'};
    auto out = sendAndWait(request);
    EXPECT_TRUE(out.onMainThread);
    ASSERT_TRUE(out.response) << (out.error ? out.error->description : "");
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.response->status, 201);
    EXPECT_EQ(out.response->header("x-reply"), "yes");
    EXPECT_EQ(out.response->bodyText(), "hello");

    for (const std::string method : {"GET", "HEAD", "DELETE", "PUT"}) {
        fnd::UrlRequest r;
        r.method = method;
        r.url = server.url("/item");
        if (method == "PUT") r.body = {'b'};
        auto [response, err] = fnd::UrlSession::shared()->sendBlocking(r);
        ASSERT_TRUE(response) << method << ": " << (err ? err->description : "");
        EXPECT_EQ(response->status, 201);
        // The server sends "hello" after its headers even for HEAD, and the client must not take
        // it as a body.
        EXPECT_EQ(response->bodyText(), method == "HEAD" ? "" : "hello") << method;
    }
    auto seen = server.requests();
    // One POST plus the four methods of the loop. Below, rfind with position 0 is a starts-with
    // test, and the index is shifted by one because the POST comes first.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].rfind("POST /upload?x=1 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(seen[0].find("X-Token: abc\r\n"), std::string::npos);
    EXPECT_EQ(seen[0].substr(seen[0].size() - 3), "pay");
    const char* lines[] = {"GET /item ", "HEAD /item ", "DELETE /item ", "PUT /item "};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[static_cast<size_t>(i) + 1].rfind(lines[i], 0), 0u) << lines[i];
    EXPECT_EQ(seen[4].substr(seen[4].size() - 1), "b");
}

TEST_F(UrlSessionTest, NetworkFailuresAreUrlDomainErrors) {
    fnd::UrlRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    auto out = sendAndWait(refused);
    EXPECT_FALSE(out.response);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain, fnd::kUrlErrorDomain);
    EXPECT_EQ(out.error->code, fnd::url_error::kCannotConnect);

    // Accepts the connection and reads the request but never replies, so only the 0.2 second limit
    // can end the call.
    LocalServer silent(kReply, true);
    fnd::UrlRequest slow;
    slow.url = silent.url("/slow");
    slow.timeoutSeconds = 0.2;
    auto [response, err] = fnd::UrlSession::shared()->sendBlocking(slow);
    EXPECT_FALSE(response);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, fnd::url_error::kTimedOut);

    fnd::UrlRequest foreign;  // only http and https leave the process
    foreign.url = "file:///etc/passwd";
    auto [none, fileErr] = fnd::UrlSession::shared()->sendBlocking(foreign);
    EXPECT_FALSE(none);
    ASSERT_TRUE(fileErr);
    EXPECT_EQ(fileErr->code, fnd::url_error::kBadUrl);
}

TEST_F(UrlSessionTest, HandlerCoversOnlyItsBaseAndWhatIsBelowIt) {
    // With nobody listening on the port, a request that the handler does not take fails with
    // kCannotConnect. The outcome therefore tells which way each request went.
    int port = closedPort();
    std::string base = "http://127.0.0.1:" + std::to_string(port) + "/api";
    std::atomic<int> calls{0};
    fnd::UrlSession::shared()->registerHandler(base, [&](const fnd::UrlRequest&) {
        ++calls;
        fnd::UrlResponse r;
        r.status = 204;
        return std::make_pair(std::optional<fnd::UrlResponse>(r), fnd::MaybeError());
    });
    for (const std::string suffix : {"", "/x", "?q=1"}) {
        fnd::UrlRequest r;
        r.url = base + suffix;
        EXPECT_EQ(fnd::UrlSession::shared()->sendBlocking(r).first->status, 204) << suffix;
    }
    fnd::UrlRequest other;
    other.url = base + "x";  // a sibling path: goes out, and nobody listens there
    EXPECT_EQ(fnd::UrlSession::shared()->sendBlocking(other).second->code, fnd::url_error::kCannotConnect);
    // The three URLs of the loop reached the handler; the sibling path did not.
    EXPECT_EQ(calls.load(), 3);

    fnd::UrlSession::shared()->unregisterHandler(base);
    fnd::UrlRequest gone;
    gone.url = base;
    EXPECT_TRUE(fnd::UrlSession::shared()->sendBlocking(gone).second);
}

}  // namespace

namespace {

TEST_F(UrlSessionTest, ABodyLongerThanTheCapFailsTheRequest) {
    fnd::UrlSession::shared()->registerHandler("https://cap.test", [](const fnd::UrlRequest&) {
        fnd::UrlResponse r;
        r.status = 200;
        r.body = fnd::Data(100, 'x');
        return std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError>{r, std::nullopt};
    });
    LocalServer server(kReply);  // its body is "hello"
    struct Case {
        std::string url;
        size_t cap;
        bool ok;
    };
    // The cap is inclusive and 0 means no limit: a body of 100 bytes fails at 99 and passes at 100
    // and at 0. The 5 bytes of "hello" from the real server fail at 4 and pass at 5, so the same
    // rule holds for handlers and for the network.
    for (const Case& c : {Case{"https://cap.test/a", 99, false}, Case{"https://cap.test/a", 100, true},
                          Case{"https://cap.test/a", 0, true}, Case{server.url("/x"), 4, false},
                          Case{server.url("/x"), 5, true}}) {
        fnd::UrlRequest request;
        request.url = c.url;
        request.maxBodyBytes = c.cap;
        auto [response, error] = fnd::UrlSession::shared()->sendBlocking(request);
        EXPECT_EQ(response.has_value(), c.ok) << c.url << " " << c.cap;
        if (!c.ok) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, fnd::url_error::kDataLengthExceedsMaximum);
        }
    }
}

}  // namespace
