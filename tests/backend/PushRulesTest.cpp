// What a device may push: the interaction push to the installations of one user named by a
// pointer, with a short alert, a badge raised by one and the interaction push's other keys
// only, each of its kind and size. Every other push is refused before anything is stored or
// sent; the operator still pushes to whom he likes.
#include <functional>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/push/ClientPush.h"
#include "tests/backend/BackendFixture.h"
#include "tests/backend/WireJson.h"
#include "tests/backend/DatabaseSnapshot.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;


// Length is counted in whole pieces, not bytes: repeated("评", 3) is three characters but nine
// bytes in UTF-8. The text limits below are tried in characters this way. Zero times gives an
// empty string.
std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Ids the service hands out at sign-up and when the installation is saved. SetUp fills them for
// each test, so a request that names Bob can be built only after it.
struct Ids {
    std::string bob, bobInstallation;
};

// The body is a function of Ids and not a ready Json because gtest builds the table before any
// SetUp runs, when Bob has no id yet. A code other than 0 is the exact refusal the sender must
// get.
struct PushCase {
    std::string name;
    std::function<Json(const Ids&)> body;
    bool signedIn;
    int64_t code;  // 0: sent to Bob's devices only
};

// The valid push the cases start from. Many refused rows differ from an accepted one in a single
// point, so the refusal can be laid to that point. If this data stopped being acceptable, those
// rows would still pass, but for the wrong reason.
Json likeData(const std::string& alert = "alice赞了你的动态") {
    return Json{{"alert", alert}, {"badge", "Increment"}, {"sound", "cheering.caf"}, {"activityId", "abc"}, {"notificationType", 0}};
}
// This condition is accepted as it stands or with the pointer spelled out under $eq. A second key
// beside owner makes it refused.
Json toBob(const Ids& ids) { return Json{{"owner", pointer("_User", ids.bob)}}; }
// Every key the app's own comment push on a post with its own photo carries, at its longest.
Json fullData() {
    Json data = likeData(repeated("评", backend::ClientPush::kMaxAlertCharacters));
    // The lengths from here on sit on the limits themselves. The table refuses one more of each: a
    // name of 101, an activity id of 65, a post text of 2001. A changed limit has to be changed in
    // both places.
    data["username"] = repeated("名", 100);
    data["userGender"] = 1;
    data["notificationType"] = 1;
    data["activityId"] = std::string(64, 'a');
    data["activityContent"] = repeated("长", 2000);
    // The address before the run of f is 28 characters long, so the whole URL comes to exactly
    // 2048.
    data["activityPhotoUrl"] = "https://backend.local/files/" + std::string(2048 - 28, 'f');
    data["userComment"] = repeated("评", backend::ClientPush::kMaxAlertCharacters);
    data["activityImageType"] = 0;
    return data;
}
// The interaction push with one key set to `value`.
std::function<Json(const Ids&)> withKey(const std::string& key, Json value) {
    // Key and value are captured by copy, as the returned function runs long after withKey has
    // ended. Assigning through data[key] replaces a key likeData already has, such as sound, and
    // adds one it lacks, such as liked.
    return [key, value](const Ids& ids) {
        Json data = likeData();
        data[key] = value;
        return Json{{"where", toBob(ids)}, {"data", data}};
    };
}

// Limits are tried from both sides: an alert of `most` characters is sent, one of most + 1 is
// refused. A new row should change one thing against an accepted row, and its name becomes part of
// the test's name.
std::vector<PushCase> pushCases() {
    // The refusals of signed-in senders share this one code, so a failing row does not tell which
    // rule was meant to catch it; the row's name has to.
    const int64_t refused = errc::kOperationForbidden;
    const size_t most = backend::ClientPush::kMaxAlertCharacters;
    return {
        {"pointer to a user with a short alert", [](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", likeData()}}; }, true, 0},
        {"alert of the most characters", [&](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", likeData(repeated("赞", most))}}; },
         true, 0},
        {"pointer as an equality", [](const Ids& ids) {
             return Json{{"where", {{"owner", {{"$eq", pointer("_User", ids.bob)}}}}}, {"data", likeData()}};
         }, true, 0},
        {"empty where", [](const Ids&) { return Json{{"where", Json::object()}, {"data", likeData()}}; }, true, refused},
        {"no where", [](const Ids&) { return Json{{"data", likeData()}}; }, true, refused},
        {"regex on installation id",
         [](const Ids&) { return Json{{"where", {{"installationId", {{"$regex", "."}}}}}, {"data", likeData()}}; }, true, refused},
        {"regex on device token",
         [](const Ids&) { return Json{{"where", {{"deviceToken", {{"$regex", "^ab"}}}}}, {"data", likeData()}}; }, true, refused},
        {"another field", [](const Ids&) { return Json{{"where", {{"deviceToken", "ab01"}}}, {"data", likeData()}}; }, true, refused},
        {"owner and another field",
         [](const Ids& ids) {
             // Bob's own installation meets both conditions, so this push would reach nobody else.
             // It is refused all the same, because owner has to stand alone.
             Json where = toBob(ids);
             where["objectId"] = ids.bobInstallation;
             return Json{{"where", where}, {"data", likeData()}};
         },
         true, refused},
        {"owner in a list",
         [](const Ids& ids) { return Json{{"where", {{"owner", {{"$in", Json::array({pointer("_User", ids.bob)})}}}}}, {"data", likeData()}}; },
         true, refused},
        {"owner not a user", [](const Ids& ids) { return Json{{"where", {{"owner", {{"$ne", pointer("_User", ids.bob)}}}}}, {"data", likeData()}}; },
         true, refused},
        {"pointer to another class",
         [](const Ids& ids) { return Json{{"where", {{"owner", pointer("TQActivity", ids.bob)}}}, {"data", likeData()}}; }, true, refused},
        {"owner by a bare id", [](const Ids& ids) { return Json{{"where", {{"owner", ids.bob}}}, {"data", likeData()}}; }, true, refused},
        {"alert one character too long",
         [&](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", likeData(repeated("赞", most + 1))}}; }, true, refused},
        {"alert of 60 KB", [](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", likeData(std::string(60 * 1024, 'x'))}}; },
         true, refused},
        {"no alert",
         [](const Ids& ids) {
             // The alert is required, unlike username and the other keys of fullData that likeData
             // leaves out and is still accepted.
             Json data = likeData();
             data.erase("alert");
             return Json{{"where", toBob(ids)}, {"data", data}};
         },
         true, refused},
        {"badge set to 5",
         [](const Ids& ids) {
             // The badge has to be the text "Increment"; a number would let a sender choose what
             // another user's badge shows.
             Json data = likeData();
             data["badge"] = 5;
             return Json{{"where", toBob(ids)}, {"data", data}};
         },
         true, refused},
        {"badge as an increment by 100",
         [](const Ids& ids) {
             // The operation form could carry any amount. It is refused, while the plain word
             // raises the badge by one, which the test reads back from the installation.
             Json data = likeData();
             data["badge"] = Json{{"__op", "Increment"}, {"amount", 100}};
             return Json{{"where", toBob(ids)}, {"data", data}};
         },
         true, refused},
        {"every key of the app's push at its longest", [](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", fullData()}}; },
         true, 0},
        {"a key the app never sends", withKey("liked", "your post"), true, refused},
        {"a platform dictionary of its own", withKey("aps", {{"alert", "hi"}, {"badge", 99}}), true, refused},
        {"an empty key", withKey("", "x"), true, refused},
        {"post text one character too long", withKey("activityContent", repeated("长", 2001)), true, refused},
        {"comment one character too long", withKey("userComment", repeated("评", most + 1)), true, refused},
        {"name one character too long", withKey("username", repeated("名", 101)), true, refused},
        {"activity id of 65 characters", withKey("activityId", std::string(65, 'a')), true, refused},
        {"sound of 65 characters", withKey("sound", std::string(65, 's')), true, refused},
        {"photo URL of 2049 characters", withKey("activityPhotoUrl", std::string(2049, 'u')), true, refused},
        {"gender as a text", withKey("userGender", "1"), true, refused},
        {"type as a fraction", withKey("notificationType", 0.5), true, refused},
        {"image type as a list", withKey("activityImageType", Json::array({3})), true, refused},
        {"name as an object", withKey("username", {{"nested", std::string(60 * 1024, 'x')}}), true, refused},
        {"post text as null", withKey("activityContent", nullptr), true, refused},
        {"data not an object", [](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", "hello"}}; }, true, refused},
        {"without a session", [](const Ids& ids) { return Json{{"where", toBob(ids)}, {"data", likeData()}}; }, false,
         errc::kSessionMissing},
    };
}

// Alice sends, Bob is addressed, Carol is the bystander who shows whether a push went too far, and
// the fourth device never signs up, for the case without a session.
class PushFixture : public BackendTest {
protected:
    void SetUp() override {
        alice = device("alice-phone");
        bob = device("bob-phone");
        carol = device("carol-phone");
        nobody = device("no-session-phone");
        signUp(alice, "alice");
        ids.bob = signUp(bob, "bob")->objectId();
        auto carolUser = signUp(carol, "carol");
        ids.bobInstallation = own(bob, signedInUser(bob), "ab01");
        own(carol, carolUser, "cd02");
        for (auto* got : {&bobGot, &carolGot}) got->clear();
        // The handlers append to the fixture's lists, and the tests read those after runFor has
        // given delivery its time.
        bob->setRemoteNotificationHandler([this](const fnd::Dictionary& payload) { bobGot.push_back(payload); });
        carol->setRemoteNotificationHandler([this](const fnd::Dictionary& payload) { carolGot.push_back(payload); });
        // This device makes its first request here, ahead of the test's snapshot. Whatever a first
        // contact may store is then in the snapshot already and cannot be taken for the trace of a
        // refused push.
        nobody->send(nobody->makeRequest("records.count", {{"className", "TQConfig_Card"}}));
    }

    std::shared_ptr<backend::BackendUser> signedInUser(const std::shared_ptr<backend::Client>& client) {
        return backend::BackendUser::currentUser(client);
    }
    // Ties the device to its user through the owner key, the one a push's condition is matched
    // against. The user must be signed in on this client first. The save is checked with EXPECT
    // because gtest's ASSERT cannot be used in a function that returns a value.
    std::string own(const std::shared_ptr<backend::Client>& client, const std::shared_ptr<backend::BackendUser>& user,
                    const std::string& token) {
        auto installation = backend::PushInstallation::currentInstallation(client);
        installation->setDeviceToken(token);
        installation->set("owner", user);
        EXPECT_TRUE(installation->save().ok());
        return installation->objectId();
    }
    // The service raises the badge in its own record, so the local installation is refreshed
    // before it is read; without that the old number would come back.
    int64_t badgeOf(const std::shared_ptr<backend::Client>& client) {
        auto installation = backend::PushInstallation::currentInstallation(client);
        EXPECT_TRUE(installation->refresh().ok());
        return installation->badge();
    }

    std::shared_ptr<backend::Client> alice, bob, carol, nobody;
    Ids ids;
    std::vector<fnd::Dictionary> bobGot, carolGot;
};

class PushRulesTest : public PushFixture, public ::testing::WithParamInterface<PushCase> {};

// Both outcomes run through the same steps: snapshot, send, wait, then look at the devices and at
// the database. Code 0 ends at the early return; what follows it holds for refusals alone.
TEST_P(PushRulesTest, OnlyPointerPush) {
    const auto& c = GetParam();
    auto sender = c.signedIn ? alice : nobody;
    // Taken after SetUp and right before the send, so that a difference later can come from this
    // push alone.
    auto before = databaseSnapshot(*service());
    auto answer = sender->send(sender->makeRequest("push.send", c.body(ids)));
    EXPECT_EQ(answer.code, c.code) << answer.message;
    // The wait is made for refused pushes too; otherwise a push delivered late would slip past the
    // empty lists checked below.
    runFor(1);
    EXPECT_TRUE(carolGot.empty()) << "a push reached a device it was not addressed to";
    if (c.code == 0) {
        // ASSERT, because the next check reads bobGot[0], which does not exist in an empty list.
        ASSERT_EQ(bobGot.size(), 1u);
        // The device gets the platform's form: the raised badge inside "aps".
        EXPECT_EQ(bobGot[0]["aps"].asDictionary()["badge"].asInt(), 1);
        EXPECT_EQ(badgeOf(bob), 1);
        EXPECT_EQ(badgeOf(carol), 0);
        // One accepted push leaves one notification record, counted with the operator's rights.
        EXPECT_EQ(service()->handleAsOperator("records.count", {{"className", "_Notification"}}).body["count"], 1);
        return;
    }
    EXPECT_FALSE(answer.message.empty());
    EXPECT_TRUE(bobGot.empty());
    EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused push stored something";
}

INSTANTIATE_TEST_SUITE_P(Table, PushRulesTest, ::testing::ValuesIn(pushCases()),
                         [](const ::testing::TestParamInfo<PushCase>& info) { return testenv::caseName(info.index, info.param.name); });

// The operator's key keeps every condition: an empty one reaches every installation.
TEST_F(PushFixture, TheOperatorPushesToEveryInstallation) {
    // The same empty condition that the table refuses to a signed-in user. No client or session
    // takes part here.
    auto answer = service()->handleAsOperator("push.send", {{"where", Json::object()}, {"data", likeData("to everyone")}});
    ASSERT_TRUE(answer.ok()) << answer.message;
    runFor(1);
    EXPECT_EQ(bobGot.size(), 1u);
    EXPECT_EQ(carolGot.size(), 1u);
    // Carol's badge goes from 0 to 1, so an operator's push raises the badge on each installation
    // it reaches, not on Bob's alone.
    EXPECT_EQ(badgeOf(carol), 1);
}

}  // namespace
}  // namespace backendtest
