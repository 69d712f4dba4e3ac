/*
 * Checks how chat user records are looked up, cached and fetched in bulk. CDIMService builds a
 * CDUser from the backend user held in CDCache, querying the service when the cache has none,
 * while cacheUserByIds and CDUserService fetch many users and answer through a callback. The tests
 * compare what the service holds with what the cache returns, and inject faults into the service
 * to see how errors reach the callback.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/model/TQSkillProperty.h"
#include "app/service/chat/CDCache.h"
#include "app/service/chat/CDIMService.h"
#include "app/service/chat/CDUser.h"
#include "app/service/chat/CDUserService.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "tests/app/AppTest.h"

namespace {

class ChatUsersTest : public apptest::AppTest {
protected:
    // The other user is signed up on a client of its own, so changes saved through it reach the
    // service without touching the record cached for the default client.
    void SetUp() override {
        AppTest::SetUp();
        me = signUp("me");
        peer = backend::makeEmbeddedClient("peer.json");
        other = signUp("other", peer);
    }

    std::shared_ptr<CDUser> chatUser(const std::string& id) { return CDIMService::shareInstance()->chatUserById(id); }

    std::shared_ptr<backend::BackendUser> me, other;
    std::shared_ptr<backend::Client> peer;
};

TEST_F(ChatUsersTest, FirstLookupQueriesThenTheCacheAnswers) {
    // Shows that the cache starts without this user, so the record below can only come from a
    // query.
    EXPECT_FALSE(CDCache::lookupUser(other->objectId()));
    auto first = chatUser(other->objectId());
    EXPECT_EQ(first->nickname(), "other的昵称");
    EXPECT_EQ(first->username(), "other");
    EXPECT_TRUE(CDCache::lookupUser(other->objectId()));

    // The partner renames himself; the cached record still answers, so no second query ran.
    other->set("nickname", "renamed");
    ASSERT_TRUE(other->save().ok());
    auto second = chatUser(other->objectId());
    EXPECT_EQ(second->nickname(), "other的昵称");
    EXPECT_NE(first, second);  // a new record on every call

    // A registered fresher record is what the next lookup builds from.
    auto fresh = backend::BackendQuery::userQuery().getObjectWithId(other->objectId());
    // The query asks the service directly and so sees the new nickname, which the cached record
    // still lacks.
    ASSERT_TRUE(fresh.ok());
    CDCache::registerUser(std::dynamic_pointer_cast<backend::BackendUser>(fresh.value));
    EXPECT_EQ(chatUser(other->objectId())->nickname(), "renamed");
}

// No skillProperty has been set on this user, so the title, the tag and the three end dates come
// back as empty strings rather than failing.
TEST_F(ChatUsersTest, UserFieldsWithoutSkillRecordHaveNoEffects) {
    auto user = chatUser(other->objectId());
    EXPECT_EQ(user->userId(), other->objectId());
    EXPECT_EQ(user->gender(), 0);
    EXPECT_EQ(user->locationStr(), "北京");
    EXPECT_EQ(user->cardNo(), 7);
    EXPECT_EQ(user->cardNumber(), "0420");
    // The name is built from cardNo: 7 gives card_figure_7, and a record without a card number
    // gives card_figure_0.
    EXPECT_EQ(user->cardAvatarStr(), "card_figure_7");
    EXPECT_EQ(user->avatarUrl(), "");
    EXPECT_EQ(user->userTitle(), "");
    EXPECT_EQ(user->avatarTag(), "");
    EXPECT_EQ(user->userTitleEndDate(), "");
    EXPECT_EQ(user->avatarTagEndDate(), "");
    EXPECT_EQ(user->autoMessageEndDate(), "");
}

TEST_F(ChatUsersTest, EffectsComeFromTheSkillRecord) {
    auto skill = std::make_shared<TQSkillProperty>();
    skill->setClient(peer);
    skill->setUserTitle("大侠");
    skill->setUserTitleEndDate("2015-12-14 08:00:00");
    skill->setAvatarTag("hat");
    skill->setAvatarTagEndDate("2015-12-15 08:00:00");
    skill->setAutoMessageEndDate("2015-12-16 08:00:00");
    // The skill record is saved first, so that it already exists on the service when the user is
    // saved with a reference to it.
    ASSERT_TRUE(skill->save().ok());
    other->set("skillProperty", fnd::Value(std::static_pointer_cast<backend::BackendObject>(skill)));
    ASSERT_TRUE(other->save().ok());

    // This is the test's first lookup, made after both saves; an earlier one would have cached the
    // user without the skill record.
    auto user = chatUser(other->objectId());
    EXPECT_EQ(user->userTitle(), "大侠");
    EXPECT_EQ(user->userTitleEndDate(), "2015-12-14 08:00:00");
    EXPECT_EQ(user->avatarTag(), "hat");
    EXPECT_EQ(user->avatarTagEndDate(), "2015-12-15 08:00:00");
    EXPECT_EQ(user->autoMessageEndDate(), "2015-12-16 08:00:00");
}

// An unknown id yields a usable record, not null: callers can read its fields and get empty
// strings and zeros. The miss is not cached.
TEST_F(ChatUsersTest, UnknownIdGivesARecordWithOnlyTheId) {
    auto user = CDIMService::shareInstance()->getUserById("nosuchuser00000000000000");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userId(), "nosuchuser00000000000000");
    EXPECT_EQ(user->nickname(), "");
    EXPECT_EQ(user->cardNo(), 0);
    EXPECT_EQ(user->cardAvatarStr(), "card_figure_0");
    EXPECT_FALSE(CDCache::lookupUser("nosuchuser00000000000000"));
}

TEST_F(ChatUsersTest, CacheUsersFetchesOnlyTheMissingOnes) {
    int calls = 0;
    // Only cached ids: at once, without a query.
    CDCache::registerUser(me);
    CDIMService::shareInstance()->cacheUserByIds({me->objectId()}, [&](bool ok, fnd::MaybeError error) {
        ++calls;
        EXPECT_TRUE(ok);
        EXPECT_FALSE(error);
    });
    // Checked without runUntil, so the callback must already have run inside the call when no id
    // is missing.
    EXPECT_EQ(calls, 1);

    CDIMService::shareInstance()->cacheUserByIds({me->objectId(), other->objectId()},
                                                 [&](bool ok, fnd::MaybeError error) {
                                                     ++calls;
                                                     EXPECT_TRUE(ok);
                                                     EXPECT_FALSE(error);
                                                 });
    // Here one id is missing, so the answer depends on a fetch and has to be waited for.
    ASSERT_TRUE(runUntil([&] { return calls == 2; }));
    EXPECT_TRUE(CDCache::lookupUser(other->objectId()));
}

// A true ok does not mean that the users were cached; a caller that needs them has to look at the
// error or at the cache.
TEST_F(ChatUsersTest, FailedUserFetchStillAnswersYesWithTheError) {
    // Set right before the fetch, so that no other request uses up the fault.
    service->faults().failNext(backend::errc::kInternal);
    bool done = false;
    CDCache::cacheUsersWithIds({other->objectId()}, [&](bool ok, fnd::MaybeError error) {
        done = true;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(error);
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_FALSE(CDCache::lookupUser(other->objectId()));
}

TEST_F(ChatUsersTest, EveryMissingUserIsFetchedBeyondOneQuerysLimit) {
    // More users than one query answers (the service's maximum is 1000, its default 100).
    std::set<std::string> ids{other->objectId()};
    {
        // The users are created directly in the record store, under the service's lock. The block
        // ends before the fetch so that the lock is released by then.
        std::lock_guard lock(service->lock());
        for (int i = 0; i < 1150; ++i) {
            auto made = service->records().create(
                "_User", backend::Json{{"username", std::string("bulk").append(std::to_string(i))}, {"nickname", std::string("n").append(std::to_string(i))}},
                service->now());
            ASSERT_FALSE(made.error);
            ids.insert(made.value.objectId);
        }
    }
    bool done = false;
    CDCache::cacheUsersWithIds(ids, [&](bool ok, fnd::MaybeError error) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(error);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // There are 1151 ids, 1150 bulk users and the other one, so a single query of at most 1000
    // would leave at least 151 uncached. Each hit adds one to the count.
    size_t cached = 0;
    for (const auto& id : ids) cached += CDCache::lookupUser(id) != nullptr;
    EXPECT_EQ(cached, ids.size());
}

TEST_F(ChatUsersTest, AFailedBatchEndsTheFetchWithItsError) {
    std::vector<std::string> ids{other->objectId(), other->objectId()};  // asked twice, fetched once
    // The fault names records.find, the request that the lookup by ids makes, and is spent after
    // one failure.
    service->faults().failNext(backend::errc::kInternal, "records.find");
    bool done = false;
    fnd::MaybeError failure;
    CDUserService::findUsersByIds(ids, [&](std::vector<std::shared_ptr<backend::BackendUser>> users, fnd::MaybeError e) {
        EXPECT_TRUE(users.empty());
        failure = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // Asserted, not just expected, because the next line reads through the error.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, backend::errc::kInternal);

    // Without this reset the next runUntil would return at once on the old flag, before the second
    // answer came.
    done = false;
    // The same ids now succeed, since the fault is used up, and the id given twice comes back as
    // one user.
    CDUserService::findUsersByIds(ids, [&](std::vector<std::shared_ptr<backend::BackendUser>> users, fnd::MaybeError e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(users.size(), 1u);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
}

}  // namespace
