// Requests a signed-in user could send against another user, as an attacker would write them
// (not as the SDK would): each is refused with its own error and leaves the service as it was.
#include <cctype>
#include <functional>

#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingHandler.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"
#include "tests/backend/DatabaseSnapshot.h"

namespace backendtest {
namespace {

using backend::Json;
using backend::Request;
namespace errc = backend::errc;


// Wraps the number 1 in arrays from the inside out, so nested(2) is [[1]]. The loop moves the
// value at each step, which keeps building a deep one free of recursion. Put under a key of a
// "where" object, nested(64) makes 65 levels, as the object counts as one.
Json nested(int levels) {
    Json node = 1;
    for (int i = 0; i < levels; ++i) node = Json::array({std::move(node)});
    return node;
}

// Two signed-in users on separate devices. Alice owns an installation and a push log row that
// requests from Bob's device aim at, and the tests then check that her side is unchanged.
class AdversarialTest : public BackendTest {
protected:
    void SetUp() override {
        a = device("alice-phone");
        b = device("bob-phone");
        alice = signUp(a, "alice", "13800000011");
        bob = signUp(b, "bob", "13800000012");
        auto installation = backend::PushInstallation::currentInstallation(a);
        installation->set("owner", alice);
        installation->setDeviceToken("alice-token");
        // The id read on the next line is there only once the installation has been saved, and the
        // push below finds its target by the stored owner.
        ASSERT_TRUE(installation->save().ok());
        aliceInstallation = installation->objectId();
        // A push to Alice leaves a row in the push log that names her.
        bool sent = false;
        auto target = backend::BackendQuery::installationQuery(b);
        target.whereKeyEqualTo("owner", alice);
        backend::PushSender::sendPushDataToQueryInBackground(target, {{"alert", "hi"}}, [&](bool ok, fnd::MaybeError) { sent = ok; });
        // The callback writes to a local variable by reference, so the wait has to happen here,
        // before SetUp goes on to read the log.
        waitFor([&] { return sent; });
        // The log is read as the operator, not as a user. The size check comes first because the
        // next line takes element 0.
        auto log = service()->handleAsOperator("records.find", Json{{"className", "_Notification"}});
        ASSERT_EQ(log.body["results"].size(), 1u);
        notification = log.body["results"][0]["objectId"];
    }

    // Bob's device, as it would send a request of its own making.
    Request fromBob(const std::string& kind, Json body) { return b->makeRequest(kind, std::move(body)); }
    // Bob's device naming Alice's installation (it knows the id, not the secret).
    Request asAlicesDevice(const std::string& kind, Json body, const std::string& secret) {
        // Starts from a request of Bob's own client and replaces just the two installation fields,
        // so the id is genuine and the secret is whatever the case passes.
        auto r = fromBob(kind, std::move(body));
        r.installationId = a->installationId();
        r.installationSecret = secret;
        return r;
    }

    std::shared_ptr<backend::Client> a, b;
    std::shared_ptr<backend::BackendUser> alice, bob;
    std::string aliceInstallation, notification;
};

// Sends the whole table from Bob's device. The expected code is part of each case, so a request
// refused for some other reason, such as a malformed body, fails the test too.
TEST_F(AdversarialTest, EachRequestIsRefusedAndChangesNothing) {
    const std::string aliceId = alice->objectId();
    const std::string big(200 * 1024, 'x');
    // Posts made in Bob's own name: what they carry is what is refused.
    const Json bobPointer = pointer("_User", bob->objectId());
    Json manyValues = Json::array();
    for (int i = 0; i < 100000; ++i) manyValues.push_back(i);
    struct Case {
        std::string name;
        Request request;
        int64_t code;
    };
    // A braced list copies its elements into the vector, so the 10,000-level request is kept out
    // of it and pushed afterwards.
    std::vector<Case> cases = {
        // Another spelling of a class is not a way around its rules.
        {"rewrite Alice through _user", fromBob("records.save", {{"className", "_user"}, {"objectId", aliceId},
                                                                  {"changes", {{"nickname", "bob was here"}, {"mobilePhoneNumber", "13800000012"}}}}),
         errc::kInvalidClassName},
        {"verify Alice's number through _USER", fromBob("records.save", {{"className", "_USER"}, {"objectId", aliceId},
                                                                          {"changes", {{"mobilePhoneVerified", true}}}}),
         errc::kInvalidClassName},
        {"add a password-less account", fromBob("records.save", {{"className", "_uSeR"}, {"changes", {{"username", "ghost"}}}}),
         errc::kInvalidClassName},
        {"read installations through _installation", fromBob("records.find", {{"className", "_installation"}}),
         errc::kInvalidClassName},
        {"rewrite Alice's installation through _installation",
         fromBob("records.save", {{"className", "_installation"}, {"objectId", aliceInstallation},
                                  {"changes", {{"owner", pointer("_User", bob->objectId())}}}}),
         errc::kInvalidClassName},
        {"delete Alice's push log row through _notification",
         fromBob("records.delete", {{"objects", Json::array({{{"className", "_notification"}, {"objectId", notification}}})}}),
         errc::kInvalidClassName},
        {"make a class twin of an app class", fromBob("records.save", {{"className", "tqactivity"}, {"changes", {{"a", 1}}}}),
         errc::kInvalidClassName},
        // Fields the caller may not read cannot be filtered, ordered or included on either.
        {"count by a pattern on Alice's number",
         fromBob("records.count", {{"className", "_User"}, {"where", {{"mobilePhoneNumber", {{"$regex", "^1380000001"}}}}}}),
         errc::kOperationForbidden},
        {"find by Alice's number", fromBob("records.find", {{"className", "_User"}, {"where", {{"mobilePhoneNumber", "13800000011"}}}}),
         errc::kOperationForbidden},
        {"first by a range of numbers",
         fromBob("records.find", {{"className", "_User"}, {"where", {{"mobilePhoneNumber", {{"$gt", "13800000010"}}}}}, {"limit", 1}}),
         errc::kOperationForbidden},
        {"order by number", fromBob("records.find", {{"className", "_User"}, {"order", "-mobilePhoneNumber"}}),
         errc::kOperationForbidden},
        {"get Alice including her number",
         fromBob("records.fetch", {{"className", "_User"}, {"objectId", aliceId}, {"include", "mobilePhoneNumber"}}),
         errc::kOperationForbidden},
        {"find by password", fromBob("records.find", {{"className", "_User"}, {"where", {{"password", {{"$exists", true}}}}}}),
         errc::kOperationForbidden},
        {"find by session token", fromBob("records.count", {{"className", "_User"}, {"where", {{"sessionToken", {{"$regex", "a"}}}}}}),
         errc::kOperationForbidden},
        // An installation answers only to the device holding its secret.
        {"rewrite Alice's installation with its id",
         asAlicesDevice("records.save", {{"className", "_Installation"}, {"objectId", aliceInstallation},
                                         {"changes", {{"owner", pointer("_User", bob->objectId())}, {"deviceToken", "bob-token"}}}},
                        "guess"),
         errc::kOperationForbidden},
        {"read Alice's installation with its id", asAlicesDevice("records.find", {{"className", "_Installation"}}, ""),
         errc::kOperationForbidden},
        {"delete Alice's installation with its id",
         asAlicesDevice("records.delete", {{"objects", Json::array({{{"className", "_Installation"}, {"objectId", aliceInstallation}}})}},
                        "guess"),
         errc::kOperationForbidden},
        {"open messaging from Alice's installation",
         asAlicesDevice("messaging.open", {{"clientId", bob->objectId()}}, "guess"), errc::kOperationForbidden},
        // Sizes past the limits.
        {"nesting 65 levels deep", fromBob("records.find", {{"className", "TQActivity"}, {"where", {{"x", nested(64)}}}}),
         errc::kInvalidJson},
        {"a 200 KB text", fromBob("records.save", {{"className", "TQActivity"}, {"changes", {{"content", big}, {"creator", bobPointer}}}}),
         errc::kObjectTooLarge},
        {"a 100,000-element list", fromBob("records.save", {{"className", "TQActivity"}, {"changes", {{"list", manyValues}, {"creator", bobPointer}}}}),
         errc::kObjectTooLarge},
        {"a 100,000-element unique add", fromBob("records.save", {{"className", "TQActivity"},
                                                                   {"changes", {{"list", {{"__op", "AddUnique"}, {"objects", manyValues}}}, {"creator", bobPointer}}}}),
         errc::kObjectTooLarge},
        {"a record of 40 texts of 4 KB",
         fromBob("records.save", {{"className", "TQActivity"}, {"changes", [&bobPointer] {
                                      // No single text is large, but forty of 4,096 bytes make
                                      // 163,840, so the refusal has to weigh the whole record and
                                      // not its fields one by one.
                                      Json many = Json::object();
                                      for (int i = 0; i < 40; ++i) many["f" + std::to_string(i)] = std::string(4096, 'y');
                                      many["creator"] = bobPointer;
                                      return many;
                                  }()}}),
         errc::kObjectTooLarge},
        // SMS codes need the number they went to.
        {"reset without a number", fromBob("users.resetPassword", {{"code", "123456"}, {"password", "mine"}}),
         errc::kUserMobilePhoneMissing},
    };
    // Moved in, never copied: copying a value this deep is itself a recursion as deep.
    cases.reserve(cases.size() + 1);
    cases.push_back({"nesting 10,000 levels deep",
                     fromBob("records.save", {{"className", "TQActivity"}, {"changes", {{"deep", nested(10000)}}}}),
                     errc::kInvalidJson});
    // Taken by reference, since copying the last case would recurse 10,000 levels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a change is reported under the case that made it and does
        // not fail the ones after it.
        auto before = databaseSnapshot(*service());
        auto answer = b->send(c.request);
        EXPECT_EQ(answer.code, c.code) << answer.message;
        EXPECT_FALSE(answer.message.empty());
        EXPECT_EQ(databaseSnapshot(*service()), before);
    }
    // Alice's own device still works on everything the cases aimed at.
    auto own = backend::BackendQuery::installationQuery(a).findObjects();
    // Stops here if the installation was deleted, before element 0 is read.
    ASSERT_EQ(own.value.size(), 1u);
    // One of the cases tried to set this to "bob-token".
    EXPECT_EQ(own.value[0]->getString("deviceToken"), "alice-token");
    // The first case tried to change this nickname through another spelling of the class.
    EXPECT_EQ(backend::BackendQuery::userQuery(a).getObjectWithId(alice->objectId()).value->getString("nickname"), "alice");
}

// Covers both ways such a pointer can be met: in a request, where it is refused, and in a record
// already stored, where an include must leave it as a bare pointer.
TEST_F(AdversarialTest, PointersSpelledInAnotherCaseLoadNothing) {
    // Refused when written; one an older store holds loads nothing.
    const Json changes{{"target", pointer("_installation", aliceInstallation)}, {"creator", pointer("_User", bob->objectId())}};
    auto before = databaseSnapshot(*service());
    auto refused = b->send(fromBob("records.save", {{"className", "TQActivity"}, {"changes", changes}}));
    EXPECT_EQ(refused.code, errc::kOperationForbidden) << refused.message;
    EXPECT_EQ(databaseSnapshot(*service()), before);
    std::string stored;
    {
        // The record is created directly in the store, beneath the check that refused the same
        // changes above. That takes the service's lock, and the block ends it before the next
        // request goes to the service.
        std::lock_guard lock(service()->lock());
        auto made = service()->records().create("TQActivity", changes, service()->now());
        ASSERT_FALSE(made.error);
        stored = made.value.objectId;
    }
    auto found = b->send(fromBob("records.fetch", {{"className", "TQActivity"},
                                                   {"objectId", stored},
                                                   {"include", "target"}}));
    ASSERT_TRUE(found.ok()) << found.message;
    // A loaded include would come back as an "Object" with its fields, so the type and the missing
    // deviceToken together show that Alice's installation was not read.
    EXPECT_EQ(found.body["record"]["target"]["__type"], "Pointer");
    EXPECT_FALSE(found.body["record"]["target"].contains("deviceToken"));
}

TEST_F(AdversarialTest, APushAnswersNothingAboutWhoMatched) {
    // A user with installations and a user id that has none answer alike.
    for (const std::string& user : {alice->objectId(), std::string("nobody")}) {
        // Alice has one installation from SetUp and "nobody" has none, so the query matches in one
        // round and not in the other.
        auto answer = b->send(fromBob("push.send", {{"where", {{"owner", pointer("_User", user)}}}, {"data", {{"alert", "probe"}}}}));
        ASSERT_TRUE(answer.ok()) << answer.message;
        // A count or a list of devices here would tell the sender whether a user id has
        // installations.
        EXPECT_TRUE(answer.body.empty()) << answer.body.dump();
    }
}

// The order matters: Alice opens first, then the forged open names the same installation with a
// wrong secret. If the server replaced the connection before checking the secret, her query at the
// end would fail.
TEST_F(AdversarialTest, AnotherInstallationLeavesTheOwnersConnectionOpen) {
    ASSERT_TRUE(a->send(a->makeRequest("messaging.open", {{"clientId", alice->objectId()}})).ok());
    auto forged = asAlicesDevice("messaging.open", {{"clientId", bob->objectId()}}, "guess");
    EXPECT_EQ(b->send(forged).code, errc::kOperationForbidden);
    // Alice's connection from her installation is still the open one.
    auto query = a->send(a->makeRequest("messaging.queryConversations", {{"where", Json::object()}}));
    EXPECT_TRUE(query.ok()) << query.message;
}

// Tries both sides of the limit: 65,537 bytes are refused and exactly 65,536 pass, so the limit
// itself is allowed.
TEST_F(AdversarialTest, AChatMessageLargerThanTheLimitIsRefused) {
    ASSERT_TRUE(b->send(fromBob("messaging.open", {{"clientId", bob->objectId()}})).ok());
    auto conversation = b->send(fromBob("messaging.createConversation", {{"m", Json::array({alice->objectId()})}}));
    ASSERT_TRUE(conversation.ok()) << conversation.message;
    auto big = b->send(fromBob("messaging.send", {{"conv", conversation.body["objectId"]},
                                                  {"content", std::string(64 * 1024 + 1, 'z')}}));
    EXPECT_EQ(big.code, errc::kObjectTooLarge);
    auto fits = b->send(fromBob("messaging.send", {{"conv", conversation.body["objectId"]}, {"content", std::string(64 * 1024, 'z')}}));
    EXPECT_TRUE(fits.ok()) << fits.message;
    auto history = b->send(fromBob("messaging.history", {{"conv", conversation.body["objectId"]}, {"limit", 10}}));
    // Two messages were sent and one is kept, so the refused one was not stored.
    EXPECT_EQ(history.body["messages"].size(), 1u);
}

// Mallory is signed in and has messaging open but is not a member of the conversation, so what is
// tested is membership and not a missing connection.
TEST_F(AdversarialTest, AMessageGoesOnlyIntoItsSendersOwnConversation) {
    auto m = device("mallory-phone");
    auto mallory = signUp(m, "mallory", "13800000013");
    ASSERT_TRUE(m->send(m->makeRequest("messaging.open", {{"clientId", mallory->objectId()}})).ok());
    ASSERT_TRUE(a->send(a->makeRequest("messaging.open", {{"clientId", alice->objectId()}})).ok());
    auto conversation = a->send(a->makeRequest("messaging.createConversation", {{"m", Json::array({bob->objectId()})}}));
    ASSERT_TRUE(conversation.ok()) << conversation.message;
    std::string convId = conversation.body["objectId"];
    std::string otherCase = convId;
    // Swaps the case of each letter and leaves digits alone, so "aB3" becomes "Ab3". The id needs
    // at least one letter: one made of digits would stay the same and be answered like the first
    // case. The cast is there because isupper is undefined for negative char values.
    for (auto& c : otherCase) c = char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    // Only the exact id of an existing conversation answers "forbidden"; a made-up id, a respelled
    // one and a null one are alike not found.
    const struct {
        const char* what;
        Json conv;
        int code;
    } cases[] = {
        {"into Alice and Bob's conversation", convId, errc::kOperationForbidden},
        {"into a made-up conversation", "nosuchconversation", errc::kObjectNotFound},
        {"into theirs, its id in another letter case", otherCase, errc::kObjectNotFound},
        {"with no conversation named", nullptr, errc::kObjectNotFound},
    };
    for (const auto& c : cases) {
        auto answer = m->send(m->makeRequest("messaging.send", {{"conv", c.conv}, {"content", "hi"}, {"receipt", false}}));
        EXPECT_EQ(answer.code, c.code) << c.what << ": " << answer.message;
    }
    auto history = a->send(a->makeRequest("messaging.history", {{"conv", convId}, {"limit", 10}}));
    // Checked before the messages are, so that a failed history request cannot pass for an empty
    // conversation.
    ASSERT_TRUE(history.ok()) << history.message;
    EXPECT_TRUE(history.body["messages"].empty()) << history.body.dump();
    // The same content from a member goes through, which shows that the refusals above were about
    // the sender and not the form of the request.
    auto own = a->send(a->makeRequest("messaging.send", {{"conv", convId}, {"content", "hi"}, {"receipt", false}}));
    EXPECT_TRUE(own.ok()) << own.message;
}

TEST_F(AdversarialTest, AFileLargerThanTheLimitIsRefused) {
    service();  // the limit is read when the service opens; this one keeps the default
    // Base64 takes 4 characters for 3 bytes, so these 15,379,112 characters decode to 11,534,334
    // bytes, just under 11 MB. Dividing before multiplying keeps the length a multiple of 4, so
    // the text is valid without padding and is refused for its size alone.
    std::string data(11 * 1024 * 1024 / 3 * 4, 'A');
    auto answer = b->send(fromBob("files.upload", {{"name", "big.jpg"}, {"data", data}}));
    EXPECT_EQ(answer.code, errc::kObjectTooLarge);
    // Four characters decode to three bytes; the same kind of request passes when it is small.
    auto small = b->send(fromBob("files.upload", {{"name", "small.jpg"}, {"data", "AAAA"}}));
    EXPECT_TRUE(small.ok()) << small.message;
}

}  // namespace
}  // namespace backendtest
