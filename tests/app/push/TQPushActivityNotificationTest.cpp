/*
 * Tests what a like or comment push carries, who receives it and how the stored copy reads back.
 * The fixture signs in two users on two clients, and a push built on a client speaks for that
 * client's user. pushNotificationByType sends through the backend, so its tests run time until the
 * payload lands in an inbox, while payloadForType hands back the dictionary for direct checks of
 * keys and order. The notification log is queried per client and shows a user the pushes addressed
 * to him. A second fixture parses plain dictionaries and needs neither client.
 */
#include <gtest/gtest.h>

#include "app/model/TQCodes.h"
#include "app/model/TQConfig_Card.h"
#include "app/model/TQNotificationData.h"
#include "app/service/TQPushActivityNotification.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/PushInstallation.h"
#include "tests/app/AppTest.h"

namespace {

// Two devices: the author's (the default client) and a commenter's; each installation is
// owned by its signed-in user and collects the pushes it receives.
class PushTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        authorClient = backend::Client::defaultClient();
        // A client of its own gives the second user a separate session and installation, so both
        // stay signed in at the same time.
        otherClient = backend::makeEmbeddedClient("OtherDevice.json");
        author = signUp("author", authorClient, tq::kGenderMale);
        other = signUp("other", otherClient, tq::kGenderFemale);
        own(authorClient, author, authorInbox);
        own(otherClient, other, otherInbox);

        activity = TQActivity::object();
        activity->setClient(authorClient);
        activity->setCreator(author);
        activity->setActivityContent("今天天气不错");
        // A non-zero image type: payloads for this activity carry activityImageType 3 and no photo
        // url unless a test changes it.
        activity->setImageType(3);
        ASSERT_TRUE(activity->save().ok());

        // The catalogue the shapeshifted names come from: settle the first load, then put
        // the test's cards in place.
        TQShareFunction::defaultFunc();
        runUntil([] { return !TQShareFunction::defaultFunc()->isFetchingCardConfig(); });
        auto fox = std::make_shared<TQConfig_Card>();
        fox->setCardNo(7);
        fox->setCardName("狐");
        // The catalogue now holds card 7 alone. That is the author's card, while a number such as
        // 99 finds nothing.
        TQShareParam::shareInstance()->setCardConfigArray({fox});
    }

    // Ties the device to the user, so it runs after the user has signed up. The handler keeps a
    // reference to inbox, which therefore has to outlive the handler's use; the vectors passed
    // here are members of the fixture and last as long as the test.
    void own(const std::shared_ptr<backend::Client>& client, const std::shared_ptr<backend::BackendUser>& user,
             std::vector<fnd::Dictionary>& inbox) {
        auto installation = client->currentInstallation();
        installation->set("owner", fnd::Value(std::static_pointer_cast<backend::BackendObject>(user)));
        ASSERT_TRUE(installation->save().ok());
        client->setRemoteNotificationHandler([&inbox](const fnd::Dictionary& payload) { inbox.push_back(payload); });
    }

    // A push made on `client` (the sender's device).
    TQPushActivityNotification pushFrom(const std::shared_ptr<backend::Client>& client) {
        return TQPushActivityNotification(activity, client);
    }

    // Reads the log as the client's signed-in user, so the result holds just the rows that user
    // may read, oldest first. A row's data dictionary is the pushed payload, parsed by
    // TQNotificationData.
    std::vector<TQNotificationData> logOf(const std::shared_ptr<backend::Client>& client) {
        backend::BackendQuery query("_Notification", client);
        query.orderByAscending("createdAt");
        auto rows = query.findObjects();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so only compiles
        // in a void function.
        EXPECT_TRUE(rows.ok());
        std::vector<TQNotificationData> out;
        for (const auto& row : rows.value) out.emplace_back(row->getDictionary("data"));
        return out;
    }

    std::shared_ptr<backend::Client> authorClient, otherClient;
    std::shared_ptr<backend::BackendUser> author, other;
    std::vector<fnd::Dictionary> authorInbox, otherInbox;
    std::shared_ptr<TQActivity> activity;
};

TEST_F(PushTest, SkipRuleAndAddressee) {
    // The last two members are the number of pushes each inbox should gain. Both zero means the
    // push is skipped, which is also what shouldSkip has to answer.
    struct Case {
        const char* what;
        bool senderIsAuthor;
        int64_t type;
        bool replyToOther;
        size_t toAuthor, toOther;
    };
    const Case cases[] = {
        {"own like", true, tq::kPushTypeLike, false, 0, 0},
        {"own comment", true, tq::kPushTypeComment, false, 0, 0},
        {"own reply to a commenter", true, tq::kPushTypeComment, true, 0, 1},
        {"other's like", false, tq::kPushTypeLike, false, 1, 0},
        {"other's comment", false, tq::kPushTypeComment, false, 1, 0},
    };
    // The inboxes are emptied for each case but the log is not, so it adds up over the loop: two
    // pushes to the author and one to the other user.
    for (const auto& c : cases) {
        authorInbox.clear();
        otherInbox.clear();
        auto push = pushFrom(c.senderIsAuthor ? authorClient : otherClient);
        if (c.type == tq::kPushTypeComment) push.setUserComment("不错");
        // This alone separates the second case from the third: an author's own comment goes
        // nowhere, but with an addressee it reaches that user.
        if (c.replyToOther) push.setCommentToUser(other);
        EXPECT_EQ(push.shouldSkip(c.type), c.toAuthor + c.toOther == 0) << c.what;
        push.pushNotificationByType(c.type, 0);
        // A fixed run instead of runUntil, since the skipped cases have no arrival to wait for.
        runFor(2);
        EXPECT_EQ(authorInbox.size(), c.toAuthor) << c.what;
        EXPECT_EQ(otherInbox.size(), c.toOther) << c.what;
    }
    // Only the three sent pushes are in the log, each readable by its addressee.
    EXPECT_EQ(logOf(authorClient).size(), 2u);
    EXPECT_EQ(logOf(otherClient).size(), 1u);
}

TEST_F(PushTest, CommentPayloadKeysInOrder) {
    auto push = pushFrom(otherClient);
    push.setUserComment("真好看");
    push.pushNotificationByType(tq::kPushTypeComment, 0);
    ASSERT_TRUE(runUntil([&] { return !authorInbox.empty(); }));

    // A reference into the inbox vector, valid while no further push is appended.
    const fnd::Dictionary& got = authorInbox.front();
    // Delivered in the platform's form: the shown keys under "aps", the others beside it.
    const fnd::Dictionary aps = got["aps"].asDictionary();
    EXPECT_EQ(aps["alert"].asString(), "other的昵称评论了你的动态：\n真好看");
    EXPECT_EQ(aps["sound"].asString(), "cheering.caf");
    EXPECT_EQ(aps["badge"].asInt(), 1);  // the service applied "Increment"
    EXPECT_EQ(got["activityId"].asString(), activity->objectId());
    EXPECT_EQ(got["username"].asString(), "other的昵称");
    EXPECT_EQ(got["userGender"].asInt(), tq::kGenderFemale);
    EXPECT_EQ(got["notificationType"].asInt(), tq::kPushTypeComment);
    EXPECT_EQ(got["activityContent"].asString(), "今天天气不错");
    EXPECT_EQ(got["activityImageType"].asInt(), 3);
    EXPECT_FALSE(got.contains("activityPhotoUrl"));
    EXPECT_EQ(got["userComment"].asString(), "真好看");

    // The payload as the sender builds it, before delivery moves the shown keys under aps and
    // turns the badge into a number. The comparison covers key order too.
    auto sent = push.payloadForType(tq::kPushTypeComment);
    EXPECT_EQ(sent.keys(), (std::vector<std::string>{"alert", "badge", "sound", "activityId", "username", "userGender",
                                                     "notificationType", "activityContent", "activityImageType",
                                                     "userComment"}));
    EXPECT_EQ(sent["badge"].asString(), "Increment");
}

TEST_F(PushTest, ShapeshiftedActivitySignsWithTheCardName) {
    // The author (this device's user, card 7 with serial "0420") likes the other user's
    // shapeshifted activity.
    auto theirs = TQActivity::object();
    theirs->setClient(otherClient);
    theirs->setCreator(other);
    theirs->setIsSpecial(tq::kSpecialShapeshifted);
    theirs->setImageType(2);
    ASSERT_TRUE(theirs->save().ok());
    // The activity, not the sender, picks the kind of name: it is shapeshifted, so the sender
    // signs with card name and serial, here 狐 from card 7 plus #0420, instead of the nickname.
    TQPushActivityNotification push(theirs, authorClient);
    push.pushNotificationByType(tq::kPushTypeLike, 0);
    ASSERT_TRUE(runUntil([&] { return !otherInbox.empty(); }));
    EXPECT_EQ(otherInbox.front()["aps"].asDictionary()["alert"].asString(), "狐#0420赞了你的动态");
    EXPECT_EQ(otherInbox.front()["username"].asString(), "狐#0420");

    // A card missing from the catalogue: no "username", the rest as usual.
    TQCustomUser(author).setCardNo(99);
    // The same push object is asked again after the author's card changed in memory, so the name
    // is worked out at the call and not kept from construction.
    auto payload = push.payloadForType(tq::kPushTypeLike);
    EXPECT_FALSE(payload.contains("username"));
    EXPECT_EQ(payload.keys(), (std::vector<std::string>{"alert", "badge", "sound", "activityId", "userGender",
                                                        "notificationType", "activityImageType"}));
}

TEST_F(PushTest, ImageTypeKeysAreExclusive) {
    auto file = backend::BackendFile::fileWithName("p.jpg", fnd::Data{1, 2, 3}, authorClient);
    ASSERT_TRUE(file->save().ok());
    // photo says whether the activity has one; typeKey and urlKey say which payload key is
    // expected. Type 4 gives the type key, type 0 gives the url when there is a photo and neither
    // key when there is none.
    struct Case { int64_t imageType; bool photo; bool typeKey; bool urlKey; };
    for (Case c : {Case{4, false, true, false}, Case{0, true, false, true}, Case{0, false, false, false}}) {
        activity->setImageType(c.imageType);
        activity->setActivityPhoto(c.photo ? file : nullptr);
        auto payload = pushFrom(otherClient).payloadForType(tq::kPushTypeLike);
        EXPECT_EQ(payload.contains("activityImageType"), c.typeKey) << c.imageType;
        EXPECT_EQ(payload.contains("activityPhotoUrl"), c.urlKey) << c.imageType;
        if (c.urlKey) {
            EXPECT_EQ(payload["activityPhotoUrl"].asString(), file->url());
        }
    }
    // No text, no comment: neither key.
    activity->setActivityContent(std::nullopt);
    auto payload = pushFrom(otherClient).payloadForType(tq::kPushTypeLike);
    EXPECT_FALSE(payload.contains("activityContent"));
    EXPECT_FALSE(payload.contains("userComment"));
    activity->setActivityContent("");
    // An empty text still counts as text: only an absent value drops the key.
    EXPECT_TRUE(pushFrom(otherClient).payloadForType(tq::kPushTypeLike).contains("activityContent"));
}

// The app's pushes with every key they can carry pass the service's rules for devices' pushes:
// a like of a post with its own photo and a long text, and a reply to a commenter.
TEST_F(PushTest, TheAppsPushesWithEveryKeyAreDelivered) {
    auto file = backend::BackendFile::fileWithName("p.jpg", fnd::Data{1, 2, 3}, authorClient);
    ASSERT_TRUE(file->save().ok());
    std::string text;
    // This character takes three bytes in UTF-8, so the text is 1000 characters but 3000 bytes
    // long.
    for (int i = 0; i < 1000; ++i) text += "长";
    activity->setImageType(0);
    activity->setActivityPhoto(file);
    activity->setActivityContent(text);
    ASSERT_TRUE(activity->save().ok());
    pushFrom(otherClient).pushNotificationByType(tq::kPushTypeLike, 0);
    ASSERT_TRUE(runUntil([&] { return !authorInbox.empty(); }));
    EXPECT_EQ(authorInbox.front()["activityPhotoUrl"].asString(), file->url());
    EXPECT_EQ(authorInbox.front()["activityContent"].asString(), text);

    auto reply = pushFrom(authorClient);
    reply.setUserComment("谢谢");
    // Without an addressee the author's own comment would be skipped and the wait below would run
    // out.
    reply.setCommentToUser(other);
    reply.pushNotificationByType(tq::kPushTypeComment, 0);
    ASSERT_TRUE(runUntil([&] { return !otherInbox.empty(); }));
    EXPECT_EQ(otherInbox.front()["userComment"].asString(), "谢谢");
    EXPECT_EQ(logOf(authorClient).size(), 1u);
    EXPECT_EQ(logOf(otherClient).size(), 1u);
}

TEST_F(PushTest, StoredPayloadReadsBack) {
    auto push = pushFrom(otherClient);
    push.setUserComment("第二行");
    push.pushNotificationByType(tq::kPushTypeComment, 0);
    ASSERT_TRUE(runUntil([&] { return !authorInbox.empty(); }));

    // Read through the author's client because he is the addressee; the sender's own log stays
    // empty.
    auto log = logOf(authorClient);
    ASSERT_EQ(log.size(), 1u);
    const TQNotificationData& n = log.front();
    EXPECT_EQ(n.userName, "other的昵称");
    EXPECT_EQ(n.userGender, tq::kGenderFemale);
    EXPECT_EQ(n.notificationType, tq::kPushTypeComment);
    EXPECT_EQ(n.userComment, "第二行");
    EXPECT_EQ(n.activityId, activity->objectId());
    EXPECT_EQ(n.activityContent, "今天天气不错");
    EXPECT_EQ(n.activityImageType, 3);
    EXPECT_FALSE(n.activityPhotoUrl);
    EXPECT_TRUE(logOf(otherClient).empty());
}

class NotificationDataTest : public testenv::Test {};

TEST_F(NotificationDataTest, PhotoUrlOnlyWithoutAThemeImage) {
    struct Case { fnd::Dictionary data; int64_t imageType; std::optional<std::string> url; };
    // The second row has both keys and keeps only the image type; in the third an explicit 0
    // behaves like a missing key, so the url stays.
    const Case cases[] = {
        {{{"activityPhotoUrl", "https://x/p.jpg"}}, 0, "https://x/p.jpg"},
        {{{"activityImageType", 4}, {"activityPhotoUrl", "https://x/p.jpg"}}, 4, std::nullopt},
        {{{"activityImageType", 0}, {"activityPhotoUrl", "https://x/q.jpg"}}, 0, "https://x/q.jpg"},
        {{}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        TQNotificationData n(c.data);
        EXPECT_EQ(n.activityImageType, c.imageType);
        EXPECT_EQ(n.activityPhotoUrl, c.url);
        EXPECT_EQ(n.userGender, 0);
        EXPECT_FALSE(n.userName);
    }
}

TEST_F(PushTest, ASenderWithoutANameSendsTheBareAlert) {
    // Removed from the loaded user only, without a save: the payload is built from the object in
    // memory.
    TQCustomUser(other).setNickname(std::nullopt);
    auto payload = pushFrom(otherClient).payloadForType(tq::kPushTypeLike);
    EXPECT_EQ(payload["alert"].asString(), "赞了你的动态");
    EXPECT_FALSE(payload.contains("username"));
}

}  // namespace
