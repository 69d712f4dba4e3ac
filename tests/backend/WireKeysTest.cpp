// The wire form's own keys (objectId, className, __type, createdAt, updatedAt) are the
// service's: a sign-up naming them keeps none, an answer never writes a key twice whatever a
// stored document holds (read at the text, where a parser would keep only one of them), and a
// store whose documents hold them loses them once when opened.
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <vector>

#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/RawConnection.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;

const std::vector<std::string> kWireKeys = {"objectId", "className", "__type", "createdAt", "updatedAt"};

// Every key written twice in one object of a JSON text, found as the text is read.
class RepeatedKeys : public nlohmann::json_sax<Json> {
public:
    static std::vector<std::string> in(const std::string& text) {
        RepeatedKeys reader;
        if (!Json::sax_parse(text, &reader)) return {"(unreadable)"};
        return reader.repeated_;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        open_.emplace_back(std::set<std::string>());
        return true;
    }
    bool key(string_t& key) override {
        if (!open_.back()->insert(key).second) repeated_.push_back(key);
        return true;
    }
    bool end_object() override {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        open_.emplace_back(std::nullopt);
        return true;
    }
    bool end_array() override {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    std::vector<std::optional<std::set<std::string>>> open_;
    std::vector<std::string> repeated_;
};

class WireKeysTest : public ServedTest {
protected:
    // The answer's text as the server wrote it.
    std::string rawAnswer(const backend::Request& request) {
        RawConnection line(server->port());
        EXPECT_TRUE(line.write(post("/api", request.toJson().dump())));
        namespace http = boost::beast::http;
        http::response_parser<http::string_body> parser;
        parser.body_limit(8 << 20);
        boost::beast::flat_buffer buffer;
        boost::system::error_code ec;
        http::read(line.socket(), buffer, parser, ec);
        EXPECT_FALSE(ec) << ec.message();
        return parser.get().body();
    }
    Json document(const std::string& className, const std::string& id) {
        std::lock_guard lock(service()->lock());
        auto stmt = service()->db().prepare("SELECT doc FROM \"c_" + className + "\" WHERE id = ?");
        stmt.bind(1, id);
        return stmt.step() ? Json::parse(stmt.columnText(0), nullptr, false) : Json();
    }
    // Alice's look at the posts with their makers and at the users, as raw answers.
    std::vector<std::string> aliceReads(const std::shared_ptr<backend::Client>& alice) {
        return {rawAnswer(alice->makeRequest("records.find", {{"className", "TQActivity"}, {"include", Json::array({"creator"})}})),
                rawAnswer(alice->makeRequest("records.find", {{"className", "_User"}}))};
    }
};

// Mallory signs up naming Alice's id, a channel's class and the dates; his account is his own,
// and every answer that carries it names his id once.
TEST_F(WireKeysTest, ASignUpKeepsNoWireKey) {
    auto alice = remote("alice");
    const std::string aliceId = signUp(alice, "alice")->objectId();
    auto mallory = remote("mallory");
    Json fields{{"username", "mallory"}, {"password", "secret"}, {"nickname", "mallory"}, {"objectId", aliceId},
                {"className", "TQChannel"}, {"__type", "Pointer"}, {"createdAt", 0}, {"updatedAt", 0}};
    auto made = mallory->send(mallory->makeRequest("users.signUp", {{"fields", fields}}));
    ASSERT_TRUE(made.ok()) << made.message;
    const std::string malloryId = made.body["record"]["objectId"];
    EXPECT_NE(malloryId, aliceId);
    const Json doc = document("_User", malloryId);
    for (const auto& key : kWireKeys) EXPECT_FALSE(doc.contains(key)) << key;
    EXPECT_EQ(doc["nickname"], "mallory");
    // His post, read by Alice with its maker.
    auto postRequest = mallory->makeRequest(
        "records.save", {{"className", "TQActivity"}, {"changes", {{"creator", pointer("_User", malloryId)}, {"activityContent", "m"}}}});
    postRequest.sessionToken = made.body["sessionToken"];
    ASSERT_TRUE(mallory->send(postRequest).ok());
    for (const auto& text : aliceReads(alice)) EXPECT_EQ(RepeatedKeys::in(text), std::vector<std::string>()) << text;
    const Json posts = Json::parse(aliceReads(alice)[0])["body"]["results"];
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["creator"]["objectId"], malloryId);
    EXPECT_EQ(posts[0]["creator"]["className"], "_User");
    EXPECT_EQ(posts[0]["creator"]["__type"], "Object");
    // The account still signs in.
    auto again = remote("mallory2");
    EXPECT_TRUE(again->send(again->makeRequest("users.logIn", {{"username", "mallory"}, {"password", "secret"}})).ok());
}

// A document stored with the wire keys among its fields (as an older store may hold) is
// answered with the record's own, each once, read alone or included.
TEST_F(WireKeysTest, AnAnswerWritesNoKeyTwice) {
    auto alice = remote("alice");
    const std::string aliceId = signUp(alice, "alice")->objectId();
    std::string oldId;
    {
        std::lock_guard lock(service()->lock());
        auto old = service()->records().create(
            "_User", {{"username", "old"}, {"objectId", aliceId}, {"className", "TQChannel"}, {"__type", "Pointer"}, {"createdAt", 0},
                      {"updatedAt", "never"}},
            service()->now());
        ASSERT_FALSE(old.error);
        oldId = old.value.objectId;
    }
    ASSERT_TRUE(service()->handleAsOperator("records.save", {{"className", "TQActivity"},
                                                             {"changes", {{"creator", pointer("_User", oldId)}, {"activityContent", "o"}}}})
                    .ok());
    for (const auto& text : aliceReads(alice)) EXPECT_EQ(RepeatedKeys::in(text), std::vector<std::string>()) << text;
    const Json posts = Json::parse(aliceReads(alice)[0])["body"]["results"];
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["creator"]["objectId"], oldId);
    EXPECT_EQ(posts[0]["creator"]["className"], "_User");
    size_t seen = 0;
    const Json users = Json::parse(aliceReads(alice)[1])["body"]["results"];
    for (const auto& user : users) {
        if (user.value("username", "") != "old") continue;
        ++seen;
        EXPECT_EQ(user["objectId"], oldId);
        EXPECT_EQ(user["className"], "_User");
        EXPECT_EQ(user["__type"], "Object");
    }
    EXPECT_EQ(seen, 1u);
}

// An older store's documents holding the wire keys lose them, in every class, once: the meta
// key says so, and the records keep their other fields and their dates.
TEST_F(WireKeysTest, AnOlderStoresDocumentsAreCleaned) {
    server.reset();
    auto path = fnd::paths::join(env.root(), "older-wire-keys.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    struct Made {
        std::string className, id;
        double updatedAt;
    };
    std::vector<Made> made;
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        std::lock_guard lock(svc->lock());
        const Json spoiled{{"nickname", "n"}, {"objectId", "someone"}, {"className", "TQChannel"}, {"__type", "Pointer"},
                           {"createdAt", 0}, {"updatedAt", 0}};
        for (const char* className : {"_User", "_User", "TQActivity", "TQComment"}) {
            auto r = svc->records().create(className, spoiled, svc->now());
            ASSERT_FALSE(r.error);
            made.push_back({className, r.value.objectId, r.value.updatedAt});
        }
        auto clean = svc->records().create("_User", Json{{"nickname", "clean"}}, svc->now());
        ASSERT_FALSE(clean.error);
        made.push_back({"_User", clean.value.objectId, clean.value.updatedAt});
        ASSERT_FALSE(svc->db().exec("DELETE FROM meta WHERE key = 'wire_keys_cleared'"));
        svc->stop();
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error) << error->description;
    {
        std::lock_guard lock(svc->lock());
        auto done = svc->db().prepare("SELECT 1 FROM meta WHERE key = 'wire_keys_cleared'");
        EXPECT_TRUE(done.step());
        for (const auto& m : made) {
            auto stmt = svc->db().prepare("SELECT doc, updatedAt FROM \"c_" + m.className + "\" WHERE id = ?");
            stmt.bind(1, m.id);
            ASSERT_TRUE(stmt.step());
            const Json doc = Json::parse(stmt.columnText(0));
            for (const auto& key : kWireKeys) EXPECT_FALSE(doc.contains(key)) << m.className << " " << key;
            EXPECT_TRUE(doc.contains("nickname")) << m.className;
            EXPECT_EQ(stmt.columnDouble(1), m.updatedAt);
        }
    }
    svc->stop();
}

}  // namespace
}  // namespace backendtest
