// An installation's owner is the user signed in on it, over the network: a device naming
// anyone else, or anything else, is refused with nothing stored, on its installation's first
// save and on later ones; a push to a user reaches only the devices he signed in on. A store
// whose installations were written before keeps none of their owners.
#include <functional>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/foundation/Paths.h"
#include "servercode/AppServerCode.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

struct Ids {
    std::string alice, mallory;
};

struct OwnerCase {
    std::string name;
    std::function<Json(const Ids&)> owner;
    int64_t code;
};

std::vector<OwnerCase> ownerCases() {
    const int64_t ok = 0, refused = errc::kOperationForbidden;
    return {
        {"another user", [](const Ids& i) { return pointer("_User", i.alice); }, refused},
        {"another user as a record",
         [](const Ids& i) { return Json{{"__type", "Object"}, {"className", "_User"}, {"objectId", i.alice}}; }, refused},
        {"another user's id as a text", [](const Ids& i) { return Json(i.alice); }, refused},
        {"own id as a text", [](const Ids& i) { return Json(i.mallory); }, refused},
        {"a post with the own id", [](const Ids& i) { return pointer("TQActivity", i.mallory); }, refused},
        {"the users' class in other case", [](const Ids& i) { return pointer("_user", i.mallory); }, refused},
        {"a pointer without an id", [](const Ids&) { return Json{{"__type", "Pointer"}, {"className", "_User"}}; }, refused},
        {"an increment", [](const Ids&) { return Json{{"__op", "Increment"}, {"amount", 1}}; }, refused},
        {"a delete inside a batch", [](const Ids&) { return Json{{"__op", "Batch"}, {"ops", Json::array({Json{{"__op", "Delete"}}})}}; },
         refused},
        {"a list of users", [](const Ids& i) { return Json::array({pointer("_User", i.alice)}); }, refused},
        {"own user", [](const Ids& i) { return pointer("_User", i.mallory); }, ok},
        {"removed", [](const Ids&) { return Json{{"__op", "Delete"}}; }, ok},
    };
}

class InstallationOwnerTest : public ServedTest, public ::testing::WithParamInterface<OwnerCase> {
protected:
    void SetUp() override {
        ServedTest::SetUp();
        alice = remote("alice");
        mallory = remote("mallory");
        ids.alice = signUp(alice, "alice")->objectId();
        ids.mallory = signUp(mallory, "mallory")->objectId();
    }
    backend::Answer saveOwner(const std::shared_ptr<backend::Client>& device, Json owner) {
        return device->send(
            device->makeRequest("records.save", {{"className", "_Installation"}, {"changes", {{"owner", std::move(owner)}, {"badge", 0}}}}));
    }
    std::shared_ptr<backend::Client> alice, mallory;
    Ids ids;
};

TEST_P(InstallationOwnerTest, CallerOnly) {
    const OwnerCase& c = GetParam();
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first save" : "later save");
        if (!first) {
            ASSERT_TRUE(saveOwner(mallory, Json{{"__op", "Delete"}}).ok());
        }
        auto before = databaseSnapshot(*service());
        auto answer = saveOwner(mallory, c.owner(ids));
        EXPECT_EQ(answer.code, c.code) << answer.message;
        if (c.code != 0) {
            EXPECT_EQ(databaseSnapshot(*service()), before) << "a refused owner was stored";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, InstallationOwnerTest, ::testing::ValuesIn(ownerCases()),
                         [](const ::testing::TestParamInfo<OwnerCase>& info) { return testenv::caseName(info.index, info.param.name); });

// A device whose user signed out may still take its owner away; it names nobody new.
TEST_F(InstallationOwnerTest, ASignedOutDeviceRemovesItsOwnerOnly) {
    ASSERT_TRUE(saveOwner(mallory, pointer("_User", ids.mallory)).ok());
    backend::BackendUser::logOut(mallory);
    EXPECT_EQ(saveOwner(mallory, pointer("_User", ids.mallory)).code, errc::kOperationForbidden);
    EXPECT_EQ(saveOwner(mallory, pointer("_User", ids.alice)).code, errc::kOperationForbidden);
    EXPECT_TRUE(saveOwner(mallory, Json{{"__op", "Delete"}}).ok());
}

// Mallory tries to name Alice as his installation's owner; Carol likes Alice's post and the
// app pushes to Alice: her device hears it, Mallory's does not.
TEST_F(InstallationOwnerTest, PushesReachOnlyTheDevicesTheUserSignedInOn) {
    auto carol = remote("carol");
    signUp(carol, "carol");
    ASSERT_TRUE(saveOwner(alice, pointer("_User", ids.alice)).ok());
    EXPECT_EQ(saveOwner(mallory, pointer("_User", ids.alice)).code, errc::kOperationForbidden);
    ASSERT_TRUE(saveOwner(mallory, pointer("_User", ids.mallory)).ok());
    ASSERT_TRUE(arrives([&] { return lineUp(alice) && lineUp(mallory); }));
    std::vector<std::string> aliceHeard, malloryHeard;
    alice->setRemoteNotificationHandler([&](const fnd::Dictionary& p) { aliceHeard.push_back(p["aps"].asDictionary()["alert"].asString()); });
    mallory->setRemoteNotificationHandler([&](const fnd::Dictionary& p) { malloryHeard.push_back(p["aps"].asDictionary()["alert"].asString()); });
    auto pushTo = [&](const std::string& user, const std::string& alert) {
        auto answer = carol->send(carol->makeRequest("push.send", {{"where", {{"owner", pointer("_User", user)}}},
                                                                   {"data", {{"alert", alert}, {"badge", "Increment"}}}}));
        EXPECT_TRUE(answer.ok()) << answer.message;
    };
    pushTo(ids.alice, "carol赞了你的动态");
    // Mallory's own push comes after on his line: had Alice's reached him, it came first.
    pushTo(ids.mallory, "for mallory");
    ASSERT_TRUE(arrives([&] { return !aliceHeard.empty() && !malloryHeard.empty(); }));
    EXPECT_EQ(aliceHeard, std::vector<std::string>{"carol赞了你的动态"});
    EXPECT_EQ(malloryHeard, std::vector<std::string>{"for mallory"});
}

// A store written when any device could name any owner: opened again, no installation keeps
// one, and a device names its own user again afterwards.
TEST_F(InstallationOwnerTest, OwnersOfAnOlderStoreAreCleared) {
    auto path = fnd::paths::join(env.root(), "older-owners.sqlite");
    auto config = backend::serviceConfigFromSettings(path);
    config.serverCode = servercode::appServerCode();
    config.seedDir.clear();
    std::string claimed, unclaimed;
    {
        auto [svc, error] = backend::Service::open(config);
        ASSERT_FALSE(error);
        auto made = [&](Json fields) {
            auto answer = svc->handleAsOperator("records.save", {{"className", "_Installation"}, {"changes", std::move(fields)}});
            EXPECT_TRUE(answer.ok()) << answer.message;
            return answer.body["record"].value("objectId", "");
        };
        claimed = made({{"installationId", "i1"}, {"owner", pointer("_User", "victim")}, {"deviceToken", "t1"}});
        unclaimed = made({{"installationId", "i2"}, {"deviceToken", "t2"}});
        // As a store from before the rule has it: its installations never looked at.
        std::lock_guard lock(svc->lock());
        ASSERT_FALSE(svc->db().exec("DELETE FROM meta WHERE key = 'installation_owners_cleared'"));
        svc->stop();
    }
    auto [svc, error] = backend::Service::open(config);
    ASSERT_FALSE(error) << error->description;
    auto read = [&](const std::string& id) {
        return svc->handleAsOperator("records.fetch", {{"className", "_Installation"}, {"objectId", id}}).body["record"];
    };
    EXPECT_FALSE(read(claimed).contains("owner"));
    EXPECT_EQ(read(claimed)["deviceToken"], "t1");
    EXPECT_EQ(read(unclaimed)["deviceToken"], "t2");
    auto toVictim = svc->handleAsOperator("records.count", {{"className", "_Installation"}, {"where", {{"owner", pointer("_User", "victim")}}}});
    EXPECT_EQ(toVictim.body["count"], 0);
    // Set again afterwards, an owner stays through the next opening.
    ASSERT_TRUE(svc->handleAsOperator("records.save", {{"className", "_Installation"}, {"objectId", claimed},
                                                       {"changes", {{"owner", pointer("_User", "victim")}}}})
                    .ok());
    svc->stop();
    auto [again, againError] = backend::Service::open(config);
    ASSERT_FALSE(againError);
    EXPECT_EQ(again->handleAsOperator("records.fetch", {{"className", "_Installation"}, {"objectId", claimed}}).body["record"]["owner"],
              pointer("_User", "victim"));
    again->stop();
}

}  // namespace
}  // namespace backendtest
