// The whole store is bounded by a reserve of free disk under it: accounts from many addresses,
// each within its own quotas, upload until the disk is down to the reserve and are refused
// there (225) before it, as are new messages, conversations, records and accounts; what is stored
// stays and is served, and reading, signing in, editing and deleting go on. The disk is the
// test's: its free space is what the service is told (a disk of a set size holding the store's
// files, or a free figure set outright), so no real disk is filled.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include <boost/beast/http.hpp>

#include "platform/foundation/Base64.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/server/Server.h"
#include "platform/backend/service/Service.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/RawConnection.h"
#include "tests/support/TestEnvironment.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr int64_t kReserve = 16 << 20;
constexpr size_t kFileBytes = 1 << 20;

// The disk the store is on: `capacity` bytes, of which the store's files (the database and its
// log) take what they take; or, when `fixedFree` is set, that many bytes free whatever is stored.
struct Disk {
    std::string folder;
    std::atomic<int64_t> capacity{0};
    std::atomic<int64_t> fixedFree{-1};

    int64_t used() const {
        int64_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec)) bytes += int64_t(entry.file_size(ec));
        return bytes;
    }
    int64_t free() const { return fixedFree >= 0 ? fixedFree.load() : capacity - used(); }
};

// Bytes that tell one file from another.
fnd::Data fileBytes(size_t n, int seed) {
    fnd::Data data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 31 + size_t(seed) * 7);
    return data;
}

Json pointer(const std::string& cls, const std::string& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

class StoreReserveTest : public testenv::Test {
protected:
    void SetUp() override {
        disk->folder = fnd::paths::join(env.root(), "store");
        std::filesystem::create_directories(disk->folder);
        disk->capacity = int64_t(1) << 40;
        backend::ServerOptions options;
        options.port = 0;
        options.threads = 2;
        auto [bound, bindError] = backend::Server::bind(options);
        ASSERT_FALSE(bindError) << bindError->description;
        server = std::move(bound);
        auto config = backend::serviceConfigFromSettings(fnd::paths::join(disk->folder, "backend.sqlite"));
        config.serverCode = servercode::appServerCode();
        config.baseUrl = server->url();
        config.seedDir.clear();
        config.storeReserve.reserveBytes = kReserve;
        config.freeSpace = [disk = disk]() -> std::optional<int64_t> { return disk->free(); };
        auto [opened, openError] = backend::Service::open(config);
        ASSERT_FALSE(openError) << openError->description;
        service = opened;
        server->serve(service);
    }
    void TearDown() override {
        server.reset();
        if (service) service->stop();
    }

    // An account of its own at `from` (a loopback address), with an installation of its own.
    struct Account {
        std::string from;
        std::string name;
        std::string id;
        std::string token;
    };
    backend::Answer send(const Account& who, const std::string& kind, Json body) {
        backend::Request request;
        request.kind = kind;
        request.appId = fnd::Settings::shared()->get("backend_app_id");
        request.clientKey = fnd::Settings::shared()->get("backend_client_key");
        request.sessionToken = who.token;
        request.installationId = "inst-" + who.name;
        request.installationSecret = "secret-of-" + who.name;
        request.body = std::move(body);
        RawConnection client(server->port(), who.from.c_str());
        EXPECT_TRUE(client.write(post("/api", request.toJson().dump())));
        return client.answer().second;
    }
    backend::Answer signUp(Account& who) {
        auto made = send(who, "users.signUp", {{"fields", {{"username", who.name}, {"password", "secret"}}}});
        if (made.ok()) {
            who.id = made.body["record"].value("objectId", "");
            who.token = made.body.value("sessionToken", "");
        }
        return made;
    }
    Account account(const std::string& from, const std::string& name) {
        Account a{from, name, {}, {}};
        auto made = signUp(a);
        EXPECT_TRUE(made.ok()) << made.message;
        EXPECT_TRUE(send(a, "messaging.open", {{"clientId", a.id}}).ok());
        return a;
    }

    // A stored file, as its uploader was told of it and as he sent it.
    struct Stored {
        std::string id;
        std::string url;
        fnd::Data bytes;
    };
    backend::Answer upload(const Account& who, const fnd::Data& bytes, std::vector<Stored>* stored = nullptr) {
        auto answer = send(who, "files.upload", {{"name", "photo.jpg"}, {"data", fnd::base64::encode(bytes)}});
        if (answer.ok() && stored) stored->push_back({answer.body.value("id", ""), answer.body.value("url", ""), bytes});
        return answer;
    }
    // A file downloaded over the line from its URL: the status and the body.
    std::pair<int, std::string> download(const std::string& url) {
        namespace http = boost::beast::http;
        const std::string path = url.substr(server->url().size());
        RawConnection client(server->port(), "127.0.0.9");
        EXPECT_TRUE(client.write("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 << 20);
        boost::beast::flat_buffer buffer;
        boost::system::error_code ec;
        http::read(client.socket(), buffer, parser, ec);
        if (ec) return {0, {}};
        return {parser.get().result_int(), parser.get().body()};
    }
    void everyFileIsServed(const std::vector<Stored>& stored) {
        for (const auto& file : stored) {
            auto [status, body] = download(file.url);
            EXPECT_EQ(status, 200) << file.url;
            EXPECT_TRUE(body == std::string(file.bytes.begin(), file.bytes.end())) << file.url << " came back otherwise";
        }
    }
    std::string conversation(const Account& a, const Account& b) {
        auto made = send(a, "messaging.createConversation",
                         {{"m", {a.id, b.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}});
        EXPECT_TRUE(made.ok()) << made.message;
        return made.body.value("objectId", "");
    }
    static void refusedAtTheReserve(const backend::Answer& answer, const std::string& what) {
        EXPECT_EQ(answer.code, errc::kStoreFull) << what << ": " << answer.message;
        EXPECT_NE(answer.message.find("storage is full"), std::string::npos) << what << ": " << answer.message;
    }

    std::shared_ptr<Disk> disk = std::make_shared<Disk>();
    std::unique_ptr<backend::Server> server;
    std::shared_ptr<backend::Service> service;
};

TEST_F(StoreReserveTest, UploadsFromManyAddressesStopBeforeTheReserve) {
    Account alice = account("127.0.0.2", "alice");
    Account bob = account("127.0.0.3", "bob");
    std::vector<Stored> stored;
    ASSERT_TRUE(upload(alice, fileBytes(50000, 0), &stored).ok());
    const std::string talk = conversation(alice, bob);
    ASSERT_TRUE(send(alice, "messaging.send", {{"conv", talk}, {"content", "在吗"}, {"receipt", false}}).ok());
    // Room for a few files more than the reserve: each account, at an address of its own, is far
    // within its own quota and its address's.
    disk->capacity = disk->used() + kReserve + 12 * int64_t(kFileBytes);
    std::optional<backend::Answer> refused;
    for (int n = 1; n <= 40 && !refused; ++n) {
        Account attacker{"127.0.1." + std::to_string(n), "attacker" + std::to_string(n), {}, {}};
        if (auto made = signUp(attacker); !made.ok()) refused = made;
        for (int i = 0; i < 2 && !refused; ++i)
            if (auto answer = upload(attacker, fileBytes(kFileBytes, n * 2 + i), &stored); !answer.ok()) refused = answer;
    }
    ASSERT_TRUE(refused) << "40 accounts uploaded 80 MB onto a disk with 12 MB above its reserve";
    refusedAtTheReserve(*refused, "the account or upload past the reserve");
    EXPECT_GE(stored.size(), 6u) << "refused long before the reserve";
    // Refused before it: the disk's free space falls short of the reserve by at most a file and
    // the log's copy into the store, never to nothing.
    EXPECT_GE(disk->free(), kReserve / 2);

    // Down to the reserve: nothing new is stored, from anyone.
    disk->capacity = disk->used() + kReserve;
    Account carol{"127.0.0.4", "carol", {}, {}};
    const struct {
        const char* what;
        std::function<backend::Answer()> ask;
    } refusedCases[] = {
        {"a small upload", [&] { return upload(alice, fileBytes(100, 1)); }},
        {"a message", [&] { return send(alice, "messaging.send", {{"conv", talk}, {"content", "x"}, {"receipt", false}}); }},
        {"a conversation",
         [&] {
             return send(bob, "messaging.createConversation",
                         {{"m", {bob.id, alice.id}}, {"attr", {{"type", 0}, {"special", 0}, {"isNew", true}}}});
         }},
        {"a post",
         [&] {
             return send(alice, "records.save",
                         {{"className", "TQActivity"}, {"changes", {{"content", "hi"}, {"creator", pointer("_User", alice.id)}}}});
         }},
        {"an account", [&] { return signUp(carol); }},
    };
    for (const auto& c : refusedCases) refusedAtTheReserve(c.ask(), c.what);
    EXPECT_TRUE(carol.token.empty());

    // What is stored stays, and whatever reads, signs in, edits or deletes goes on.
    everyFileIsServed(stored);
    auto history = send(bob, "messaging.history", {{"conv", talk}, {"limit", 10}});
    ASSERT_TRUE(history.ok()) << history.message;
    EXPECT_EQ(history.body["messages"].size(), 1u);
    auto found = send(bob, "records.find", {{"className", "_User"}, {"where", {{"objectId", alice.id}}}});
    ASSERT_TRUE(found.ok()) << found.message;
    EXPECT_EQ(found.body["results"].size(), 1u);
    auto login = send(Account{"127.0.0.3", "bob", {}, {}}, "users.logIn", {{"username", "bob"}, {"password", "secret"}});
    EXPECT_TRUE(login.ok()) << login.message;
    auto edited = send(alice, "records.save", {{"className", "_User"}, {"objectId", alice.id}, {"changes", {{"nickname", "A"}}}});
    EXPECT_TRUE(edited.ok()) << edited.message;
    auto deleted = send(alice, "files.delete", {{"id", stored.front().id}});
    EXPECT_TRUE(deleted.ok()) << deleted.message;
    EXPECT_EQ(download(stored.front().url).first, 404);
}

// Exactly where the reserve falls: a write that leaves the reserve free is stored, one byte more
// is refused, whoever is asking and whatever he asks to store.
TEST_F(StoreReserveTest, AWriteIsStoredWhenItLeavesTheReserveFreeNotAByteMore) {
    Account alice = account("127.0.0.2", "alice");
    Account bob = account("127.0.0.3", "bob");
    const std::string talk = conversation(alice, bob);
    const struct {
        const char* what;
        int64_t bytes;  // what the write stores
        std::function<backend::Answer()> ask;
    } writes[] = {
        {"an upload of 3000 bytes", 3000, [&] { return upload(alice, fileBytes(3000, 4)); }},
        {"a message of 500 bytes", 500,
         [&] { return send(bob, "messaging.send", {{"conv", talk}, {"content", std::string(500, 'm')}, {"receipt", false}}); }},
    };
    const struct {
        int64_t aboveReserve;  // free beyond the reserve and the write
        bool stored;
    } edges[] = {{1 << 20, true}, {0, true}, {-1, false}, {-(int64_t(1) << 20), false}};
    for (const auto& write : writes) {
        for (const auto& edge : edges) {
            SCOPED_TRACE(std::string(write.what) + " with " + std::to_string(edge.aboveReserve) + " bytes to spare");
            disk->fixedFree = kReserve + write.bytes + edge.aboveReserve;
            auto answer = write.ask();
            if (edge.stored) EXPECT_TRUE(answer.ok()) << answer.message;
            else refusedAtTheReserve(answer, write.what);
        }
    }
}

}  // namespace
}  // namespace backendtest
