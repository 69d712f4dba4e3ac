// Many fresh accounts pushing at one user over the network: the pushes that reach him from all
// senders together are counted over the last minute and refused past the cap (155), so his
// badge stops there, while every like and comment behind the pushes is stored as usual.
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

// Twenty senders with two pushes each make 40 attempts against a cap of 12. The first six senders
// use it up, so the other fourteen meet refusals.
constexpr int kPerTarget = 12, kSenders = 20;


class PushTargetFloodTest : public ServedTest {
protected:
    struct Account {
        std::shared_ptr<backend::Client> client;
        std::string userId;
    };

    void SetUp() override {
        // Set ahead of the base SetUp, so that whatever it starts already finds the small cap.
        fnd::Settings::shared()->set("push_per_target_per_minute", std::to_string(kPerTarget));
        ServedTest::SetUp();
        bob = account("bob");
        // The owner key makes this installation the one that the senders' condition finds. Its id
        // is kept so that the badge can be read from the service later.
        auto installation = backend::PushInstallation::currentInstallation(bob.client);
        installation->set("owner", backend::BackendUser::currentUser(bob.client));
        ASSERT_TRUE(installation->save().ok());
        installationId = installation->objectId();
        bob.client->setRemoteNotificationHandler([this](const fnd::Dictionary& payload) { got.push_back(payload); });
        // No push is sent before this has come true for Bob's client, since the test counts what
        // that client receives.
        ASSERT_TRUE(arrives([&] { return lineUp(bob.client); }));
        // Lists start empty and counters at zero, so the final sizes and numbers equal the number
        // of senders.
        post = saved(bob, "TQActivity",
                     {{"creator", pointer("_User", bob.userId)}, {"activityContent", "hello"}, {"isDel", 0},
                      {"likes", Json::array()}, {"comments", Json::array()}, {"likeNum", 0}, {"hotNum", 0}, {"commentNum", 0}});
    }

    Account account(const std::string& name) {
        Account a{remote(name), {}};
        a.userId = signUp(a.client, name)->objectId();
        return a;
    }
    // Without an id the request carries no objectId and makes a new record; with one it changes
    // that record. An empty id is left out and not sent as an empty text.
    backend::Answer save(const Account& by, const std::string& className, Json changes, const std::string& id = {}) {
        Json body{{"className", className}, {"changes", std::move(changes)}};
        if (!id.empty()) body["objectId"] = id;
        return by.client->send(by.client->makeRequest("records.save", std::move(body)));
    }
    // For records that must be stored: a failure is reported here, and the caller then gets an
    // empty id if the answer has none.
    std::string saved(const Account& by, const std::string& className, Json changes) {
        auto answer = save(by, className, std::move(changes));
        EXPECT_TRUE(answer.ok()) << answer.message;
        return answer.body["record"].value("objectId", "");
    }
    // The app's interaction push after a like (type 0) or a comment (type 1).
    backend::Answer push(const Account& from, int64_t type) {
        Json data{{"alert", type == 0 ? "赞了你的动态" : "评论了你的动态：\n好"}, {"badge", "Increment"},
                  {"sound", "cheering.caf"}, {"activityId", post}, {"notificationType", type}};
        return from.client->send(from.client->makeRequest(
            "push.send", {{"where", {{"owner", pointer("_User", bob.userId)}}}, {"data", std::move(data)}}));
    }
    // Reads the service's own record with the operator's rights, so no client's local copy stands
    // between the check and what is stored.
    Json stored(const std::string& className, const std::string& id) {
        return service()->handleAsOperator("records.fetch", {{"className", className}, {"objectId", id}}).body["record"];
    }

    Account bob;
    std::string installationId, post;
    std::vector<fnd::Dictionary> got;
};

// Each account is new and pushes just twice, so what stops the flood is the count kept for Bob,
// not one kept for a sender.
TEST_F(PushTargetFloodTest, FreshAccountsStopAtTheCapLikesAndCommentsStay) {
    int delivered = 0;
    backend::Answer refusal;
    for (int i = 0; i < kSenders; ++i) {
        Account sender = account("fresh" + std::to_string(i));
        // The like as the app sends it, then its push.
        auto liked = save(sender, "TQActivity",
                          {{"likes", op("AddUnique", Json::array({pointer("_User", sender.userId)}))},
                           {"likeNum", increment(1)}, {"hotNum", increment(1)}},
                          post);
        ASSERT_TRUE(liked.ok()) << liked.message;
        // The comment as the app sends it: made, attached, then pushed.
        auto comment = saved(sender, "TQComment",
                             {{"commentCreator", pointer("_User", sender.userId)}, {"activity", pointer("TQActivity", post)},
                              {"commentContent", "好"}, {"isDel", 0}});
        auto attached = save(sender, "TQActivity",
                             {{"commentNum", increment(1)}, {"hotNum", increment(1)},
                              {"comments", op("Add", Json::array({pointer("TQComment", comment)}))}},
                             post);
        ASSERT_TRUE(attached.ok()) << attached.message;
        // Pushed after both saves have succeeded, so a refused push has nothing left to hold back.
        // The last refusal is kept for the checks on its code and message.
        for (int64_t type : {0, 1}) {
            auto answer = push(sender, type);
            if (answer.ok()) ++delivered;
            else refusal = answer;
        }
    }
    // Of 40 pushes 12 pass and 28 are refused.
    EXPECT_EQ(delivered, kPerTarget);
    EXPECT_EQ(refusal.code, errc::kTooManyPushes);
    EXPECT_NE(refusal.message.find("at most " + std::to_string(kPerTarget) + " a minute"), std::string::npos)
        << refusal.message;
    EXPECT_EQ(stored("_Installation", installationId)["badge"], kPerTarget) << "the badge went past the cap";
    const Json liked = stored("TQActivity", post);
    // All 20 likes and 20 comments are there, although from the seventh sender on no push went
    // through.
    EXPECT_EQ(liked["likes"].size(), size_t(kSenders));
    EXPECT_EQ(liked["comments"].size(), size_t(kSenders));
    EXPECT_EQ(liked["likeNum"], kSenders);
    EXPECT_EQ(liked["commentNum"], kSenders);

    // A minute on, he is reached again; the pushes he got were the first ones only.
    fnd::Clock::shared().advance(61);
    Account late = account("late");
    ASSERT_TRUE(push(late, 0).ok());
    // Delivery runs over the network and is waited for. The exact number, 12 + 1 = 13, also shows
    // that none of the refused pushes came through.
    ASSERT_TRUE(arrives([&] { return got.size() == size_t(kPerTarget) + 1; }));
    // The badge goes on from 12 to 13: the passing minute frees the cap but does not reset the
    // badge.
    EXPECT_EQ(got.back()["aps"]["badge"].asInt(), kPerTarget + 1);
    EXPECT_EQ(stored("_Installation", installationId)["badge"], kPerTarget + 1);
}

}  // namespace
}  // namespace backendtest
