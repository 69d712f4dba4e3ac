// The served backend tried as an attacker would: whatever arrives gets a clear error, nothing
// changes, nobody gets in where they don't belong, and the server stays up.
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <thread>

#include <boost/asio/connect.hpp>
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

class ServerHostileInputTest : public ServedTest {
protected:
    // Limits small enough to be reached in a test: bodies up to 65536 bytes, eight connections,
    // and 0.3 seconds for each of three waits, so that a cut-off comes soon.
    static ServerOptions strict() {
        auto options = loopback();
        options.maxBodyBytes = 64 * 1024;
        options.requestSeconds = 0.3;
        options.idleSeconds = 0.3;
        options.headerSeconds = 0.3;
        options.maxConnections = 8;
        return options;
    }
    // Takes the place of the base set-up instead of calling it, so only the strict server is
    // started.
    void SetUp() override { serve(strict()); }

    // The text of a request with the right application id and key. Without a token it is well
    // formed but signed in as nobody, which the service answers with a missing session.
    std::string validRequest(const std::string& kind, const Json& body, const std::string& token = "") {
        Request r;
        r.kind = kind;
        r.body = body;
        r.appId = fnd::Settings::shared()->get("backend_app_id");
        r.clientKey = fnd::Settings::shared()->get("backend_client_key");
        r.sessionToken = token;
        return r.toJson().dump();
    }
    // Counted as the operator, straight on the service, so the count needs neither a session nor
    // the server under test. An answer without a count gives -1, which no real count can be.
    int64_t activities() { return service()->handleAsOperator("records.count", Json{{"className", "TQActivity"}}).body.value("count", int64_t(-1)); }
};

// One raw request with the HTTP status and the backend code it must get. A code of 0 means that
// only the status is compared.
struct HostileCase {
    std::string what;
    std::string bytes;  // what the attacker sends on a fresh connection
    int status;
    int64_t code;
};

// A depth of 10000 gives 20000 characters, well below the 65536 allowed for a body, so that case
// is refused for its nesting and not for its size.
std::string deepArray(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(ServerHostileInputTest, BadRequestsGetErrorsChangeNothingServerStaysUp) {
    const std::string app = fnd::Settings::shared()->get("backend_app_id");
    const std::string key = fnd::Settings::shared()->get("backend_client_key");
    // The content alone, 70000 characters, is over the cap of 65536 bytes. Kind, id and key are
    // right, which leaves the size as the reason for the refusal.
    const std::string save = Json{{"kind", "records.save"}, {"appId", app}, {"clientKey", key},
                                  {"body", {{"className", "TQActivity"}, {"changes", {{"content", std::string(70000, 'x')}}}}}}
                                 .dump();
    // Two kinds of refusal are mixed here. What fails as HTTP, as JSON or by its route gets a 4xx
    // status; a readable request that the service itself turns down gets status 200, with the
    // reason in the answer's code.
    const std::vector<HostileCase> cases = {
        {"a body over the cap", post("/api", save), 413, errc::kObjectTooLarge},
        {"broken JSON", post("/api", "{\"kind\": \"records.save\", "), 400, errc::kInvalidJson},
        {"JSON that is not an object", post("/api", "[1, 2, 3]"), 400, errc::kInvalidJson},
        {"nesting ten thousand deep", post("/api", "{\"kind\":\"records.save\",\"body\":" + deepArray(10000) + "}"), 400,
         errc::kInvalidJson},
        {"no kind", post("/api", "{\"body\": {}}"), 400, errc::kInvalidJson},
        {"an unknown operation", post("/api", "{\"kind\":\"records.dropEverything\",\"appId\":\"" + app + "\",\"clientKey\":\"" + key + "\"}"),
         200, errc::kCommandUnavailable},
        {"an unknown area", post("/api", "{\"kind\":\"admin.shell\",\"appId\":\"" + app + "\",\"clientKey\":\"" + key + "\"}"),
         200, errc::kCommandUnavailable},
        {"a made-up session token",
         post("/api", "{\"kind\":\"records.save\",\"sessionToken\":\"r:forged\",\"appId\":\"" + app + "\",\"clientKey\":\"" +
                          key + "\",\"body\":{\"className\":\"TQActivity\",\"changes\":{\"content\":\"x\"}}}"),
         200, errc::kInvalidSession},
        {"another application's keys",
         post("/api", "{\"kind\":\"records.save\",\"appId\":\"other\",\"clientKey\":\"other\",\"body\":{\"className\":"
                      "\"TQActivity\",\"changes\":{\"content\":\"x\"}}}"),
         200, errc::kOperationForbidden},
        {"an unknown route", "GET /admin HTTP/1.1\r\nHost: x\r\n\r\n", 404, errc::kCommandUnavailable},
        {"a path outside the base URL", "GET /files/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404, 0},
        {"the API by GET", "GET /api HTTP/1.1\r\nHost: x\r\n\r\n", 405, errc::kCommandUnavailable},
        {"a DELETE", "DELETE /files/abc HTTP/1.1\r\nHost: x\r\n\r\n", 404, errc::kCommandUnavailable},
        {"the push line without an upgrade", "GET /push HTTP/1.1\r\nHost: x\r\n\r\n", 426, errc::kCommandUnavailable},
        {"operator commands on a server without an operator key", post("/operator", "{\"args\":[\"users\"]}"), 403,
         errc::kOperationForbidden},
        {"a header of 20 KB", "GET / HTTP/1.1\r\nHost: x\r\nX-Junk: " + std::string(20000, 'j') + "\r\n\r\n", 431,
         errc::kObjectTooLarge},
        {"not HTTP at all", "HELLO THERE\r\n\r\n", 400, errc::kInvalidJson},
    };
    // Several cases try to save a TQActivity, so a changed count at the end would show that one of
    // them got through.
    auto before = activities();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, so that whatever state the last one left its connection
        // in has no effect on the next.
        RawConnection attacker(server->port());
        attacker.write(c.bytes);
        auto [status, answer] = attacker.answer();
        EXPECT_EQ(status, c.status);
        if (c.code) {
            EXPECT_EQ(answer.code, c.code) << answer.message;
            // A code alone is not enough: the answer must also carry a message.
            EXPECT_FALSE(answer.message.empty());
        }
    }
    EXPECT_EQ(activities(), before);
    // Still serving: the base URL answers with the service's clock.
    RawConnection good(server->port());
    // The request after this one uses the same connection, so this also shows that the server
    // keeps it open between requests.
    good.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(good.answer().first, 200);
    // Sent without a token on purpose: the missing session named in the answer shows that the
    // request got as far as the session check.
    good.write(post("/api", validRequest("records.count", {{"className", "TQActivity"}})));
    auto [status, answer] = good.answer();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer.code, errc::kSessionMissing) << answer.message;  // served, and still checked
}

TEST_F(ServerHostileInputTest, SlowAndSilentClientsAreCutOff) {
    // Half a request, then nothing: cut off once the request time is over.
    RawConnection slow(server->port());
    // Announces 100 bytes of body and sends 7, so the server is left waiting for the other 93.
    slow.write("POST /api HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"kind\"");
    EXPECT_TRUE(slow.closedByServer());
    // A connection that never says anything goes after the idle time.
    RawConnection silent(server->port());
    EXPECT_TRUE(silent.closedByServer());

}

TEST_F(ServerHostileInputTest, ConnectionsPastTheCapAreToldWhyAndClosed) {
    auto options = loopback();
    options.maxConnections = 4;
    // Thirty seconds each, longer than the wait of up to ten seconds below, so that the half-sent
    // requests are not cut off before the surplus connection is tried.
    options.bodyGraceSeconds = 30;
    options.requestSeconds = 30;
    // Replaces the server that SetUp started. The new one has a port of its own, so the port is
    // read only after this call.
    serve(options);
    // Up to the cap every connection is served; once none of them waits idle (each has a
    // request's body on its way), the next is told why and closed.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (size_t i = 0; i < options.maxConnections; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->port()));
        held.back()->write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        // An answer proves that the connection was taken and served, before the unfinished request
        // goes out on it.
        ASSERT_EQ(held.back()->answer().first, 200) << i;
        // One byte of the ten announced: the request stays open and the connection does not count
        // as idle.
        held.back()->write("POST /api HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n{");
    }
    // The server reads on its own threads, so the test polls, for about ten seconds at most. The
    // goal of 40 is four connections times the ten bytes each announced; only four bytes have
    // really been sent.
    for (int i = 0; i < 1000 && server->bodyBytesInFlight() != 40; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server->bodyBytesInFlight(), 40u);
    RawConnection surplus(server->port());
    // Nothing has been written on this connection: the server speaks first.
    auto [status, answer] = surplus.answer();
    EXPECT_EQ(status, 503);
    // The refusal comes in the URL error domain, the one a device also sees when the service can't
    // be reached, and not as a backend error.
    EXPECT_EQ(answer.domain, fnd::kUrlErrorDomain);
    EXPECT_TRUE(surplus.closedByServer());
}

TEST_F(ServerHostileInputTest, SessionsAndInstallationsAnswerOnlyToTheirOwners) {
    auto a = remote("a");
    auto b = remote("b");
    auto alice = signUp(a, "alice");
    auto bob = signUp(b, "bob");
    ASSERT_TRUE(arrives([&] { return lineUp(a) && lineUp(b); }));

    // Bob writes Alice's record with his own session: refused, nothing changed.
    auto hers = BackendObject::withoutData("_User", alice->objectId(), b);
    hers->set("nickname", "taken over");
    auto refused = hers->save();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->code, errc::kOperationForbidden);
    // Read back through Alice's own client, so the check sees the service's record and not the
    // value Bob set on his copy.
    ASSERT_TRUE(alice->fetch().ok());
    EXPECT_EQ(alice->getString("nickname"), "alice");

    // A push line naming Alice's installation without its secret is refused and closed.
    asio::io_context io;
    // The WebSocket is spoken by hand, so that the first frame can name an installation which is
    // not the sender's own.
    beast::websocket::stream<tcp::socket> ws(io);
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->port()));
    timeval limit{10, 0};
    ::setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ws.handshake("127.0.0.1", "/push");
    Request hello;
    hello.kind = "push.listen";
    hello.appId = fnd::Settings::shared()->get("backend_app_id");
    hello.clientKey = fnd::Settings::shared()->get("backend_client_key");
    // The id is Alice's real one and the application's keys are right; only the secret is wrong,
    // so the refusal must come from it.
    hello.installationId = a->installationId();
    hello.installationSecret = "guessed";
    ws.write(asio::buffer(hello.toJson().dump()));
    beast::flat_buffer buffer;
    ws.read(buffer);
    auto frame = Json::parse(beast::buffers_to_string(buffer.data()));
    EXPECT_EQ(frame["type"], "error");
    EXPECT_EQ(frame["code"], errc::kOperationForbidden);
    // A read adds to the buffer, so the error frame is cleared out first.
    buffer.clear();
    boost::system::error_code ec;
    // The overload with an error code reports the close as a value to compare, where the other one
    // would throw.
    ws.read(buffer, ec);
    EXPECT_EQ(ec, beast::websocket::error::closed);

    // Alice's own line still gets her pushes.
    auto installation = PushInstallation::currentInstallation(a);
    // The owner is what Bob's query selects by, so it has to be saved before he sends the push.
    installation->set("owner", alice);
    ASSERT_TRUE(installation->save().ok());
    fnd::Dictionary pushed;
    a->setRemoteNotificationHandler([&](const fnd::Dictionary& p) { pushed = p; });
    auto target = BackendQuery::installationQuery(b);
    target.whereKeyEqualTo("owner", alice);
    PushSender::sendPushDataToQueryInBackground(target, {{"alert", "hi"}});
    // Alice's line was up before the refused attempt in her installation's name, and the push
    // arriving now shows that the attempt did not take her place.
    ASSERT_TRUE(arrives([&] { return !pushed.empty(); }));
    EXPECT_EQ(pushed["aps"].asDictionary()["alert"].asString(), "hi");
}

}  // namespace
}  // namespace backendtest
