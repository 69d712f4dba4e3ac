// Push lines against the request places: lines have places of their own, an address holds few
// of them, lines without a user give their places to newcomers when the pool is full, a line
// whose installation never had a user ends after a while, and an address makes
// only so many new installations in a window (by request or by a line's hello alike). Requests
// always find a place, and a signed-in device keeps its line and gets its pushes.
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/backend/messaging/ImClient.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"

namespace backendtest {
namespace {

using namespace backend;
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

Request identified(const std::string& kind, const std::string& installationId, const std::string& secret) {
    Request r;
    r.kind = kind;
    r.appId = fnd::Settings::shared()->get("backend_app_id");
    r.clientKey = fnd::Settings::shared()->get("backend_client_key");
    r.installationId = installationId;
    r.installationSecret = secret;
    return r;
}

// A bare push line from `from`: the upgrade (refused or not), the hello for the installation,
// and the frames that follow.
class RawPushLine {
public:
    RawPushLine(uint16_t port, const char* from, const std::string& installationId, const std::string& secret)
        : ws_(io_) {
        auto& socket = ws_.next_layer();
        socket.open(tcp::v4());
        socket.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        timeval limit{10, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        beast::websocket::response_type response;
        boost::system::error_code ec;
        ws_.handshake(response, "127.0.0.1", "/push", ec);
        if (ec) return;
        upgraded = true;
        ws_.write(asio::buffer(identified("push.listen", installationId, secret).toJson().dump()), ec);
        if (!ec) first = next();
    }
    // The next frame; null once the line is closed.
    Json next() {
        beast::flat_buffer buffer;
        boost::system::error_code ec;
        ws_.read(buffer, ec);
        if (ec) return Json();
        return Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    }
    bool ready() const { return first.is_object() && first.value("type", "") == "ready"; }

    bool upgraded = false;
    Json first;

private:
    asio::io_context io_;
    beast::websocket::stream<tcp::socket> ws_;
};

class PushLinePlacesTest : public ServedTest {
protected:
    void SetUp() override {}
    bool pushLinesAre(size_t count) {
        for (int i = 0; i < 1000 && server->openPushLines() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server->openPushLines() == count;
    }
    // An upgrade to a push line from `from`, answered when it is refused.
    std::pair<int, Answer> upgradeAnswer(const char* from) {
        RawConnection client(server->port(), from);
        EXPECT_TRUE(client.write("GET /push HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
        return client.answer();
    }
    // A request of the protocol from `from`, answered.
    std::pair<int, Answer> send(const char* from, const Request& request) {
        RawConnection client(server->port(), from);
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        return client.answer();
    }
};

TEST_F(PushLinePlacesTest, LinesTakeNoRequestPlaceAndAnAddressHoldsFew) {
    auto options = loopback();
    options.maxConnections = 4;
    options.maxConnectionsPerAddress = 4;
    options.maxPushLines = 5;
    options.maxPushLinesPerAddress = 2;
    options.requestSeconds = 30;
    options.idleSeconds = 30;
    serve(options);

    const char* attacker = "127.0.0.71";
    std::vector<std::unique_ptr<RawPushLine>> lines;
    for (int i = 0; i < 2; ++i) {
        lines.push_back(std::make_unique<RawPushLine>(server->port(), attacker, "a1-" + std::to_string(i), "secret"));
        ASSERT_TRUE(lines.back()->ready()) << lines.back()->first.dump();
    }
    // A third line from that address, whatever it names, is refused at the upgrade.
    struct Third {
        const char* name;
        std::string installationId, secret;
    };
    for (const Third& third : {Third{"a fresh installation", "a1-fresh", "s"}, Third{"one of its own again", "a1-0", "secret"}}) {
        SCOPED_TRACE(third.name);
        RawPushLine refused(server->port(), attacker, third.installationId, third.secret);
        EXPECT_FALSE(refused.upgraded);
    }
    // The refusal as the client reads it.
    auto [status, why] = upgradeAnswer(attacker);
    EXPECT_EQ(status, 503);
    EXPECT_NE(why.message.find("too many push lines from this address"), std::string::npos) << why.message;
    ASSERT_TRUE(pushLinesAre(2));
    for (int i = 0; i < 1000 && server->openConnections() != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server->openConnections(), 2u);  // the refused ones gave their request places back

    // Every request place is still there: as many requests at once as the server takes.
    std::vector<std::unique_ptr<RawConnection>> requests;
    for (size_t i = 0; i < options.maxConnections; ++i) {
        requests.push_back(std::make_unique<RawConnection>(server->port(), attacker));
        ASSERT_TRUE(requests.back()->write("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    for (auto& r : requests) EXPECT_EQ(r->answer().first, 200);
    requests.clear();

    // Another address has lines of its own; a signed-in device gets its line and its pushes.
    for (int i = 0; i < 2; ++i) {
        lines.push_back(std::make_unique<RawPushLine>(server->port(), "127.0.0.72", "a2-" + std::to_string(i), "secret"));
        ASSERT_TRUE(lines.back()->ready()) << lines.back()->first.dump();
    }
    auto victim = remote("victim");
    signUp(victim, "victim");
    ASSERT_TRUE(arrives([&] { return lineUp(victim); }));
    fnd::Dictionary pushed;
    victim->setRemoteNotificationHandler([&](const fnd::Dictionary& p) { pushed = p; });
    ASSERT_TRUE(service()->deliverPush(victim->installationId(), Json{{"alert", "hello"}}));
    EXPECT_TRUE(arrives([&] { return !pushed.empty(); }));
    // The pool is full now (once the server has counted every line): one more line takes the
    // place of the oldest line without a user of the address holding most, which ends; the
    // signed-in device's line stays.
    ASSERT_TRUE(pushLinesAre(5));
    RawPushLine newcomer(server->port(), "127.0.0.73", "a3-0", "secret");
    EXPECT_TRUE(newcomer.ready()) << newcomer.first.dump();
    auto told = lines[0]->next();
    EXPECT_EQ(told.value("message", ""), "the server needed this line's place") << told.dump();
    EXPECT_TRUE(lines[0]->next().is_null());
    EXPECT_TRUE(pushLinesAre(5));
    EXPECT_TRUE(lineUp(victim));
}

// What a phone's messaging client hands on.
struct Texts : ImClientDelegate {
    std::vector<std::string> texts;
    void didReceiveTypedMessage(const ImConversationPtr&, const TypedMessagePtr& m) override {
        if (auto text = std::dynamic_pointer_cast<TextMessage>(m)) texts.push_back(text->text());
    }
};

// Sixteen signed-in phones behind one address (an office's wifi, a carrier's NAT): each holds
// its line, past the few places an address has for lines without a user, and a message to
// each arrives live on it; past the address's bound of signed-in lines (a setting) the next
// one is told why.
TEST_F(PushLinePlacesTest, EveryPhoneBehindOneAddressHasItsLine) {
    auto options = loopback();
    ASSERT_LT(options.maxPushLinesPerAddress, 16u);
    options.maxSignedInPushLinesPerAddress = 17;  // the phones and their sender
    serve(options);
    struct Phone {
        std::shared_ptr<Client> client;
        std::string id;
        std::shared_ptr<ImClient> im;
        std::shared_ptr<Texts> got = std::make_shared<Texts>();
    };
    std::vector<Phone> phones(16);
    for (size_t i = 0; i < phones.size(); ++i) {
        phones[i].client = remote("phone" + std::to_string(i));
        phones[i].id = signUp(phones[i].client, "phone" + std::to_string(i))->objectId();
    }
    for (auto& p : phones) ASSERT_TRUE(arrives([&] { return lineUp(p.client); }));
    EXPECT_EQ(server->openPushLines(), 16u);
    for (auto& p : phones) {
        p.im = ImClient::make(p.client);
        p.im->setDelegate(p.got);
        bool opened = false;
        p.im->openWithClientId(p.id, [&](bool ok, fnd::MaybeError) { opened = ok; });
        ASSERT_TRUE(arrives([&] { return opened; }));
    }
    auto sender = remote("sender");
    signUp(sender, "sender");
    ASSERT_TRUE(arrives([&] { return lineUp(sender); }));
    auto ask = [&](const std::string& kind, Json body) { return sender->send(sender->makeRequest(kind, std::move(body))); };
    ASSERT_TRUE(ask("messaging.open", {{"clientId", BackendUser::currentUser(sender)->objectId()}}).ok());
    for (size_t i = 0; i < phones.size(); ++i) {
        auto conv = ask("messaging.createConversation", {{"m", {phones[i].id}}});
        ASSERT_TRUE(conv.ok()) << conv.message;
        auto text = TextMessage::messageWithText("to phone " + std::to_string(i))->encodeContent();
        ASSERT_TRUE(ask("messaging.send", {{"conv", conv.body["objectId"]}, {"content", text}}).ok());
    }
    // Opened before the messages were sent: only their lines can have brought them.
    for (size_t i = 0; i < phones.size(); ++i) {
        ASSERT_TRUE(arrives([&] { return !phones[i].got->texts.empty(); })) << i;
        EXPECT_EQ(phones[i].got->texts, std::vector<std::string>{"to phone " + std::to_string(i)});
    }
    // One more signed-in phone from the address: past its bound, refused with the reason.
    ASSERT_EQ(server->openPushLines(), 17u);  // the sender's
    auto more = remote("more");
    signUp(more, "more");
    RawPushLine extra(server->port(), "127.0.0.1", more->installationId(),
                      more->makeRequest("push.listen", Json::object()).installationSecret);
    EXPECT_EQ(extra.first.value("message", ""), "too many push lines from this address") << extra.first.dump();
    for (auto& p : phones) EXPECT_TRUE(lineUp(p.client));
}

// One installation's hello on many lines, from many addresses, holds one line: each newer one
// replaces the line before it, which is told why and closed; the newest gets the pushes.
TEST_F(PushLinePlacesTest, OneInstallationHoldsOneLine) {
    serve();
    auto phone = remote("phone");
    signUp(phone, "phone");
    ASSERT_TRUE(arrives([&] { return lineUp(phone); }));
    const Request hello = phone->makeRequest("push.listen", Json::object());
    phone.reset();  // its own line would come back and take the place again
    ASSERT_TRUE(pushLinesAre(0));
    std::vector<std::unique_ptr<RawPushLine>> lines;
    for (int i = 0; i < 8; ++i) {
        const std::string from = "127.0.0." + std::to_string(101 + i);
        lines.push_back(std::make_unique<RawPushLine>(server->port(), from.c_str(), hello.installationId,
                                                      hello.installationSecret));
        ASSERT_TRUE(lines.back()->ready()) << lines.back()->first.dump();
    }
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        auto told = lines[i]->next();
        EXPECT_EQ(told.value("type", ""), "error") << told.dump();
        EXPECT_NE(told.value("message", "").find("newer push line"), std::string::npos) << told.dump();
        EXPECT_TRUE(lines[i]->next().is_null());
    }
    ASSERT_TRUE(pushLinesAre(1));
    ASSERT_TRUE(service()->deliverPush(hello.installationId, Json{{"alert", "hello"}}));
    auto pushed = lines.back()->next();
    EXPECT_EQ(pushed.value("type", ""), "push") << pushed.dump();
}

// Fresh installations' lines from many addresses fill every push line and keep them: they
// share a small part of the pool, each newcomer taking the place of the oldest such line of
// the address holding most, so signed-in phones get their lines and their pushes.
TEST_F(PushLinePlacesTest, LinesWithoutAUserFromManyAddressesLeaveRoomForPhones) {
    fnd::Settings::shared()->set("installations_per_address", "1000");
    auto options = loopback();
    options.maxPushLines = 24;
    options.maxUserlessPushLines = 8;
    options.maxPushLinesPerAddress = 4;
    serve(options);
    std::vector<std::unique_ptr<RawPushLine>> lines;
    for (int a = 1; a <= 6; ++a) {
        const std::string from = "127.0.4." + std::to_string(a);
        for (int i = 0; i < 4; ++i)
            lines.push_back(std::make_unique<RawPushLine>(server->port(), from.c_str(),
                                                          "fresh-" + std::to_string(a) + "-" + std::to_string(i), "secret"));
    }
    EXPECT_LE(server->userlessPushLines(), options.maxUserlessPushLines);
    auto a = remote("a"), b = remote("b");
    signUp(a, "a");
    signUp(b, "b");
    ASSERT_TRUE(arrives([&] { return lineUp(a) && lineUp(b); }));
    fnd::Dictionary pushed;
    a->setRemoteNotificationHandler([&](const fnd::Dictionary& p) { pushed = p; });
    ASSERT_TRUE(service()->deliverPush(a->installationId(), Json{{"alert", "from b"}}));
    EXPECT_TRUE(arrives([&] { return !pushed.empty(); }));
    // More of them meanwhile take only each other's places.
    for (int i = 0; i < 8; ++i)
        lines.push_back(std::make_unique<RawPushLine>(server->port(), "127.0.4.7", "late-" + std::to_string(i), "secret"));
    EXPECT_LE(server->userlessPushLines(), options.maxUserlessPushLines);
    EXPECT_TRUE(lineUp(a));
    EXPECT_TRUE(lineUp(b));
}

// One installation's hello on lines from many addresses whose clients never read: each line it
// replaces ends at once and gives its place back, so the pool keeps room for others.
TEST_F(PushLinePlacesTest, ReplacedLinesEndAtOnceThoughTheirClientsDoNotRead) {
    auto options = loopback();
    options.maxPushLines = 6;
    serve(options);
    auto phone = remote("phone");
    signUp(phone, "phone");
    ASSERT_TRUE(arrives([&] { return lineUp(phone); }));
    const Request hello = phone->makeRequest("push.listen", Json::object());
    phone.reset();
    ASSERT_TRUE(pushLinesAre(0));
    std::vector<std::unique_ptr<RawPushLine>> lines;  // read up to their "ready", then never again
    for (int i = 0; i < 10; ++i) {
        const std::string from = "127.0.5." + std::to_string(1 + i);
        lines.push_back(std::make_unique<RawPushLine>(server->port(), from.c_str(), hello.installationId,
                                                      hello.installationSecret));
        ASSERT_TRUE(lines.back()->ready()) << i << ": " << lines.back()->first.dump();
    }
    EXPECT_TRUE(pushLinesAre(1));
    auto other = remote("other");
    signUp(other, "other");
    EXPECT_TRUE(arrives([&] { return lineUp(other); }));
}

// A sign-up that commits after a line's hello was judged and before the line listens: the line
// is owned at once all the same (the seam runs the sign-up at that very moment).
TEST_F(PushLinePlacesTest, ALineWhoseUserSignsInBeforeItListensIsOwned) {
    serve();
    const std::string id = "signs-in-between", secret = "secret";
    std::atomic<bool> signedUp{false};
    server->setHelloJudged([&](const std::string& installationId) {
        if (installationId != id) return;
        Request signUpRequest = identified("users.signUp", id, secret);
        signUpRequest.body = {{"fields", {{"username", "between"}, {"password", "pw-between"}}}};
        signedUp = service()->handle(signUpRequest, "127.0.0.1").ok();
    });
    RawPushLine line(server->port(), "127.0.0.61", id, secret);
    ASSERT_TRUE(line.ready()) << line.first.dump();
    ASSERT_TRUE(signedUp.load());
    for (int i = 0; i < 500 && server->userlessPushLines() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->userlessPushLines(), 0u) << "the line stayed one without a user";
    EXPECT_EQ(server->openPushLines(), 1u);
    server->setHelloJudged({});
}

TEST_F(PushLinePlacesTest, LinesWithoutAUserEndSignedInLinesStay) {
    auto options = loopback();
    options.userlessPushLineSeconds = 0.3;
    serve(options);
    auto victim = remote("victim");
    signUp(victim, "victim");
    ASSERT_TRUE(arrives([&] { return lineUp(victim); }));

    // A line of an installation nobody ever signed in on: told why, then ended.
    RawPushLine userless(server->port(), "127.0.0.81", "nobody", "secret");
    ASSERT_TRUE(userless.ready()) << userless.first.dump();
    auto told = userless.next();
    EXPECT_EQ(told.value("type", ""), "error");
    EXPECT_EQ(told.value("code", 0), errc::kSessionMissing);
    EXPECT_TRUE(userless.next().is_null());
    ASSERT_TRUE(pushLinesAre(1));

    // Past that while, the signed-in device's line is still up and still gets its pushes.
    EXPECT_TRUE(lineUp(victim));
    fnd::Dictionary pushed;
    victim->setRemoteNotificationHandler([&](const fnd::Dictionary& p) { pushed = p; });
    ASSERT_TRUE(service()->deliverPush(victim->installationId(), Json{{"alert", "hello"}}));
    EXPECT_TRUE(arrives([&] { return !pushed.empty(); }));
}

TEST_F(PushLinePlacesTest, AnAddressMakesFewNewInstallationsInAWindow) {
    fnd::Settings::shared()->set("installations_per_address", "3");
    fnd::Settings::shared()->set("installation_window_seconds", "3600");
    serve();
    const char* from = "127.0.0.91";
    for (int i = 0; i < 3; ++i) {
        auto [status, answer] = send(from, identified("users.logOut", "made-" + std::to_string(i), "secret"));
        ASSERT_EQ(answer.code, 0) << i << ": " << answer.message;
    }
    const auto before = databaseSnapshot(*service());
    // One more, in every way a device names a new installation.
    struct Attempt {
        const char* name;
        Request request;
    };
    Request signUpRequest = identified("users.signUp", "one-more-1", "secret");
    signUpRequest.body = {{"fields", {{"username", "one-more"}, {"password", "secret"}}}};
    for (const Attempt& attempt : {Attempt{"a request", identified("users.logOut", "one-more-0", "secret")},
                                   Attempt{"a sign-up", signUpRequest},
                                   Attempt{"an installation record", [] {
                                               auto r = identified("records.save", "one-more-2", "secret");
                                               r.body = {{"className", "_Installation"}, {"changes", {{"badge", 0}}}};
                                               return r;
                                           }()}}) {
        SCOPED_TRACE(attempt.name);
        auto [status, answer] = send(from, attempt.request);
        EXPECT_EQ(answer.code, errc::kTooManyInstallations) << answer.message;
        EXPECT_NE(answer.message.find("too many new installations"), std::string::npos) << answer.message;
    }
    RawPushLine line(server->port(), from, "one-more-3", "secret");
    EXPECT_EQ(line.first.value("code", 0), errc::kTooManyInstallations) << line.first.dump();
    EXPECT_TRUE(line.next().is_null());
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused installation stored something";

    // Installations made before go on; other addresses make theirs; a window later this one does.
    EXPECT_EQ(send(from, identified("users.logOut", "made-0", "secret")).second.code, 0);
    EXPECT_EQ(send("127.0.0.92", identified("users.logOut", "elsewhere", "secret")).second.code, 0);
    auto phone = remote("phone");
    signUp(phone, "phone");
    EXPECT_TRUE(arrives([&] { return lineUp(phone); }));
    fnd::Clock::shared().advance(3601);
    EXPECT_EQ(send(from, identified("users.logOut", "one-more-0", "secret")).second.code, 0);
}

}  // namespace
}  // namespace backendtest
