// The served backend's connection places and time limits against clients that hold them: one
// address cannot take every place, a header or a push line's hello that does not come whole in
// time is cut off, and a request that takes long holds a worker, not the server.
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using namespace backend;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Loopback is the whole 127/8: a client bound to another of its addresses counts apart.
constexpr const char* kAttacker = "127.0.0.2";
constexpr const char* kNormal = "127.0.0.1";

const std::string kGetRoot = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

std::string countRequest() {
    Request r;
    r.kind = "records.count";
    r.body = Json{{"className", "TQActivity"}};
    r.appId = fnd::Settings::shared()->get("backend_app_id");
    r.clientKey = fnd::Settings::shared()->get("backend_client_key");
    return post("/api", r.toJson().dump());
}

class ServerSlotsTest : public ServedTest {
protected:
    void SetUp() override {}

    // Waits (boundedly) until the server has taken `count` connections in.
    bool holds(size_t count) {
        for (int i = 0; i < 1000 && server->openConnections() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server->openConnections() == count;
    }
};

TEST_F(ServerSlotsTest, OneAddressHoldsAtMostItsCapAndOthersAreStillServed) {
    auto options = loopback();
    options.maxConnections = 32;
    options.maxConnectionsPerAddress = 3;
    options.headerSeconds = 30;  // the held connections stay for the whole test
    serve(options);

    std::vector<std::unique_ptr<RawConnection>> held;
    for (size_t i = 0; i < options.maxConnectionsPerAddress; ++i)
        held.push_back(std::make_unique<RawConnection>(server->port(), kAttacker));
    ASSERT_TRUE(holds(options.maxConnectionsPerAddress));

    // One more from the same address: told why and closed.
    RawConnection surplus(server->port(), kAttacker);
    auto [status, refusal] = surplus.answer();
    EXPECT_EQ(status, 503);
    EXPECT_EQ(refusal.domain, fnd::kUrlErrorDomain);
    EXPECT_NE(refusal.message.find("from this address"), std::string::npos) << refusal.message;
    EXPECT_TRUE(surplus.closedByServer());

    // Everyone else is served meanwhile.
    RawConnection normal(server->port(), kNormal);
    ASSERT_TRUE(normal.write(kGetRoot));
    EXPECT_EQ(normal.answer().first, 200);
    ASSERT_TRUE(normal.write(countRequest()));
    auto [counted, answer] = normal.answer();
    EXPECT_EQ(counted, 200);
    EXPECT_EQ(answer.code, errc::kSessionMissing) << answer.message;

    // A place given back is a place again.
    held.pop_back();
    ASSERT_TRUE(holds(options.maxConnectionsPerAddress));  // the normal client's and two held
    RawConnection again(server->port(), kAttacker);
    ASSERT_TRUE(again.write(kGetRoot));
    EXPECT_EQ(again.answer().first, 200);
}

// Silent connections from many addresses, remade as they are dropped, against every request
// place: each newcomer takes the place of the oldest silent one of the address holding most, so
// a phone's requests, on new connections and on the one it keeps, are all answered, and an
// address holding few keeps them.
TEST_F(ServerSlotsTest, SilentConnectionsFromManyAddressesLeaveRoomForOthers) {
    auto options = loopback();
    options.maxConnections = 48;
    options.maxConnectionsPerAddress = 8;
    options.headerSeconds = 60;  // every silent connection would stay for the whole test
    options.idleSeconds = 60;
    serve(options);

    RawConnection kept(server->port(), kNormal);
    ASSERT_TRUE(kept.write(kGetRoot));
    ASSERT_EQ(kept.answer().first, 200);
    const char* light = "127.0.2.1";
    std::vector<std::unique_ptr<RawConnection>> fewSilent, silent;
    for (int i = 0; i < 2; ++i) fewSilent.push_back(std::make_unique<RawConnection>(server->port(), light));
    ASSERT_TRUE(holds(3));

    int answered = 0, asked = 0;
    for (int round = 0; round < 4; ++round) {
        // 8 from each of 7 addresses (56 against 48 places), on top of what is left of the last round.
        for (int a = 1; a <= 7; ++a) {
            const std::string from = "127.0.1." + std::to_string(a);
            for (int i = 0; i < 8; ++i) silent.push_back(std::make_unique<RawConnection>(server->port(), from.c_str()));
        }
        ASSERT_TRUE(holds(options.maxConnections));
        for (int i = 0; i < 5; ++i) {
            RawConnection fresh(server->port(), kNormal);
            ++asked;
            if (fresh.write(kGetRoot) && fresh.answer().first == 200) ++answered;
        }
        ++asked;
        if (kept.write(kGetRoot) && kept.answer().first == 200) ++answered;
    }
    EXPECT_EQ(answered, asked);
    // The address that held two never gave them up: they are answered now.
    for (auto& few : fewSilent) {
        ASSERT_TRUE(few->write(kGetRoot));
        EXPECT_EQ(few->answer().first, 200);
    }
}

TEST_F(ServerSlotsTest, TricklingHeaderCutOffKeptConnectionMayIdle) {
    auto options = loopback();
    options.headerSeconds = 0.3;
    options.idleSeconds = 30;
    options.requestSeconds = 30;
    serve(options);

    // One byte every 50 ms: each byte comes well in time, the header as a whole does not.
    RawConnection trickle(server->port(), kNormal);
    std::atomic<bool> sentAll{false}, stop{false};
    std::thread sender([&] {
        const std::string header = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 's') + "\r\n\r\n";
        for (char c : header) {
            if (stop || !trickle.write(std::string(1, c))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        sentAll = true;
    });
    EXPECT_TRUE(trickle.closedByServer());
    EXPECT_FALSE(sentAll.load());
    stop = true;
    sender.join();

    // A connection that was answered may wait longer than the header deadline for its next request.
    RawConnection kept(server->port(), kNormal);
    ASSERT_TRUE(kept.write(kGetRoot));
    EXPECT_EQ(kept.answer().first, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(kept.write(kGetRoot));
    EXPECT_EQ(kept.answer().first, 200);
}

TEST_F(ServerSlotsTest, APushLineWithoutItsHelloInTimeIsCutOff) {
    auto options = loopback();
    options.headerSeconds = 1;
    options.requestSeconds = 30;
    options.idleSeconds = 30;
    serve(options);

    asio::io_context io;
    beast::websocket::stream<tcp::socket> ws(io);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->port()));
    timeval limit{10, 0};
    ::setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ws.handshake("127.0.0.1", "/push");
    // Say nothing: the server ends the line and gives its place back.
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    ws.read(buffer, ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset || ec == beast::websocket::error::closed)
        << ec.message();
    EXPECT_TRUE(holds(0));
}

TEST_F(ServerSlotsTest, ALongRequestHoldsAWorkerWhileOthersAreAnswered) {
    auto options = loopback();
    options.threads = 1;  // one I/O thread: before the workers, a long answer held it
    options.workers = 2;
    options.operatorKey = "slots-operator";
    auto [bound, error] = Server::bind(options);
    ASSERT_FALSE(error);
    server = std::move(bound);
    // The long request: an operator command that runs until the test lets it finish.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
    server->setOperatorHandler([&](const std::vector<std::string>&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        return Json{{"exit", 0}, {"out", "done"}, {"err", ""}};
    });
    server->serve(service());

    RawConnection operatorLine(server->port(), kNormal);
    ASSERT_TRUE(operatorLine.write(post("/operator", R"({"args":["status"]})", "Authorization: Bearer slots-operator\r\n")));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    // While it runs, a normal client is answered.
    RawConnection normal(server->port(), kNormal);
    ASSERT_TRUE(normal.write(kGetRoot));
    EXPECT_EQ(normal.answer().first, 200);
    ASSERT_TRUE(normal.write(countRequest()));
    EXPECT_EQ(normal.answer().first, 200);
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(released);  // answered before the long one finished
        released = true;
    }
    changed.notify_all();
    auto [status, answer] = operatorLine.answer();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer.body.value("out", ""), "done");
    server.reset();  // before the handler's state goes
}

struct SettingCase {
    const char* name;
    const char* value;
    size_t perAddress;
};

class ServerSlotSettingsTest : public testenv::Test, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(ServerSlotSettingsTest, PerAddressCap) {
    const auto& c = GetParam();
    fnd::Settings::shared()->set("backend_server_max_connections_per_address", c.value);
    fnd::Settings::shared()->set("backend_server_header_seconds", "2.5");
    fnd::Settings::shared()->set("backend_server_workers", "3");
    auto options = ServerOptions::fromSettings(*fnd::Settings::shared());
    EXPECT_EQ(options.maxConnectionsPerAddress, c.perAddress);
    EXPECT_EQ(options.headerSeconds, 2.5);
    EXPECT_EQ(options.workers, 3);
    EXPECT_GT(options.maxConnections, options.maxConnectionsPerAddress);
}

INSTANTIATE_TEST_SUITE_P(Values, ServerSlotSettingsTest,
                         ::testing::Values(SettingCase{"many_loopback_clients", "5000", 5000},
                                           SettingCase{"small", "2", 2},
                                           SettingCase{"zero_falls_back", "0", ServerOptions{}.maxConnectionsPerAddress},
                                           SettingCase{"garbage_falls_back", "lots", ServerOptions{}.maxConnectionsPerAddress}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace backendtest
