// A flood of pushes through the served backend: a device's pushes are counted per sender over
// the last minute, in all and to each user, refused ones too, and refused past either with a
// clear error; each user's log keeps only the newest devices' pushes; the operator is not
// limited.
#include <optional>
#include <set>

#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "tests/backend/ServedFixture.h"
#include "tests/backend/WireJson.h"

namespace backendtest {
namespace {

using backend::Json;
namespace errc = backend::errc;

constexpr int kPerSender = 20, kPerTarget = 10, kLogged = 15;

class PushFloodTest : public ServedTest {
protected:
    struct Phone {
        std::shared_ptr<backend::Client> client;
        std::string userId;
        std::vector<fnd::Dictionary> got;
    };

    void SetUp() override {
        auto settings = fnd::Settings::shared();
        settings->set("push_per_sender_per_minute", std::to_string(kPerSender));
        settings->set("push_per_sender_per_target_per_minute", std::to_string(kPerTarget));
        settings->set("push_log_rows_per_user", std::to_string(kLogged));
        ServedTest::SetUp();
        for (const char* name : {"mallory", "bob", "carol", "dave"}) {
            auto& p = phones[name];
            p.client = remote(name);
            auto user = signUp(p.client, name);
            p.userId = user->objectId();
            auto installation = backend::PushInstallation::currentInstallation(p.client);
            installation->set("owner", user);
            ASSERT_TRUE(installation->save().ok());
            p.client->setRemoteNotificationHandler([&p](const fnd::Dictionary& payload) { p.got.push_back(payload); });
            ASSERT_TRUE(arrives([&] { return lineUp(p.client); }));
        }
    }

    static Json like(const std::string& activityId) {
        return Json{{"alert", "赞了你的动态"}, {"badge", "Increment"}, {"sound", "cheering.caf"},
                    {"activityId", activityId}, {"notificationType", 0}};
    }
    backend::Answer push(const std::string& from, const std::string& to, const std::string& activityId) {
        auto& sender = phones[from].client;
        return sender->send(sender->makeRequest(
            "push.send", {{"where", {{"owner", pointer("_User", phones[to].userId)}}}, {"data", like(activityId)}}));
    }
    // The activity ids of the push-log rows `name` reads.
    std::set<std::string> logOf(const std::string& name) {
        backend::BackendQuery query("_Notification", phones[name].client);
        query.setLimit(1000);
        auto rows = query.findObjects();
        EXPECT_TRUE(rows.ok());
        std::set<std::string> ids;
        for (const auto& row : rows.value) ids.insert(row->getDictionary("data")["activityId"].asString());
        return ids;
    }
    // Waits for a last push from carol to `name`: the line keeps its order, so whatever was
    // delivered before it has arrived.
    void drain(const std::string& name, const std::string& marker) {
        ASSERT_TRUE(push("carol", name, marker).ok());
        auto& got = phones[name].got;
        ASSERT_TRUE(arrives([&] { return !got.empty() && got.back()["activityId"].asString() == marker; }));
    }

    std::map<std::string, Phone> phones;
};

TEST_F(PushFloodTest, TwoHundredPushesAtOneUserAreCutAtTheRate) {
    int sent = 0;
    std::optional<backend::Answer> refusal;
    for (int i = 0; i < 200; ++i) {
        auto answer = push("mallory", "bob", "flood-" + std::to_string(i));
        if (answer.ok()) ++sent;
        else if (!refusal) refusal = answer;
    }
    EXPECT_EQ(sent, kPerTarget);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, errc::kTooManyPushes);
    EXPECT_NE(refusal->message.find("at most " + std::to_string(kPerTarget) + " a minute"), std::string::npos)
        << refusal->message;
    // Bob's line carried the first ones only; others still reach him. Her refused pushes count
    // against her: she reaches no one else for the rest of the minute.
    drain("bob", "from-carol");
    EXPECT_EQ(phones["bob"].got.size(), size_t(kPerTarget) + 1);
    EXPECT_EQ(phones["bob"].got[kPerTarget - 1]["activityId"].asString(), "flood-" + std::to_string(kPerTarget - 1));
    auto elsewhere = push("mallory", "dave", "hello-dave");
    EXPECT_EQ(elsewhere.code, errc::kTooManyPushes);
    EXPECT_NE(elsewhere.message.find("at most " + std::to_string(kPerSender) + " a minute"), std::string::npos)
        << elsewhere.message;
    EXPECT_EQ(logOf("bob").size(), size_t(kPerTarget) + 1);

    // A minute on, the rate lets her in again; Bob's log keeps his newest pushes only.
    fnd::Clock::shared().advance(61);
    EXPECT_TRUE(push("mallory", "dave", "hello-dave").ok());
    for (int i = 0; i < kPerTarget; ++i) ASSERT_TRUE(push("mallory", "bob", "later-" + std::to_string(i)).ok()) << i;
    EXPECT_EQ(push("mallory", "bob", "later-too-many").code, errc::kTooManyPushes);
    std::set<std::string> expected{"from-carol"};
    for (int i = kPerTarget - (kLogged - kPerTarget - 1); i < kPerTarget; ++i) expected.insert("flood-" + std::to_string(i));
    for (int i = 0; i < kPerTarget; ++i) expected.insert("later-" + std::to_string(i));
    EXPECT_EQ(logOf("bob"), expected);
    EXPECT_EQ(logOf("dave"), std::set<std::string>{"hello-dave"});
}

TEST_F(PushFloodTest, ASendersPushesToEveryoneTogetherAreCut) {
    int sent = 0;
    for (int i = 0; i < kPerSender; ++i) {
        auto answer = push("mallory", i % 2 ? "carol" : "dave", "spread-" + std::to_string(i));
        if (answer.ok()) ++sent;
    }
    EXPECT_EQ(sent, kPerSender);
    auto refused = push("mallory", "bob", "one-more");
    EXPECT_EQ(refused.code, errc::kTooManyPushes);
    EXPECT_NE(refused.message.find("at most " + std::to_string(kPerSender) + " a minute"), std::string::npos)
        << refused.message;
    EXPECT_TRUE(push("bob", "carol", "from-bob").ok()) << "one sender's count held another back";
    fnd::Clock::shared().advance(61);
    EXPECT_TRUE(push("mallory", "bob", "a-minute-on").ok());
}

TEST_F(PushFloodTest, TheOperatorIsNotLimitedAndHisRowsAreNotPruned) {
    const Json where{{"owner", pointer("_User", phones["bob"].userId)}};
    for (int i = 0; i < 3 * kLogged; ++i) {
        auto answer = service()->handleAsOperator("push.send", {{"where", where}, {"data", like("operator-" + std::to_string(i))}});
        ASSERT_TRUE(answer.ok()) << i << ": " << answer.message;
    }
    drain("bob", "from-carol");
    EXPECT_EQ(phones["bob"].got.size(), size_t(3 * kLogged) + 1);
    // Devices' pushes fill Bob's log to its limit beside the operator's, which stay.
    for (const char* from : {"mallory", "dave"})
        for (int i = 0; i < kPerTarget; ++i) ASSERT_TRUE(push(from, "bob", std::string(from) + "-" + std::to_string(i)).ok());
    auto log = logOf("bob");
    EXPECT_EQ(log.size(), size_t(3 * kLogged + kLogged));
    for (int i = 0; i < 3 * kLogged; ++i) EXPECT_TRUE(log.count("operator-" + std::to_string(i))) << i;
}

TEST_F(PushFloodTest, AKeyTheAppNeverSendsIsRefusedOverTheNetwork) {
    auto& sender = phones["mallory"].client;
    Json data = like("made-up");
    data["liked"] = "your post";
    auto answer = sender->send(sender->makeRequest(
        "push.send", {{"where", {{"owner", pointer("_User", phones["bob"].userId)}}}, {"data", data}}));
    EXPECT_EQ(answer.code, errc::kOperationForbidden);
    drain("bob", "from-carol");
    EXPECT_EQ(phones["bob"].got.size(), 1u);
    EXPECT_EQ(logOf("bob"), std::set<std::string>{"from-carol"});
}

}  // namespace
}  // namespace backendtest
