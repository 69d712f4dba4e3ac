/*
 * Tests posting, listing, liking and commenting through TQNetworkAction against an embedded
 * backend that can be told to fail a chosen operation. The calls are asynchronous, so the
 * fixture's helpers start one, run time until the callback has fired and return what came back.
 * Tests then compare two views: the object held by the device, which the actions change in place,
 * and a copy queried afresh with stored(). Posting and commenting take several saves in a row, the
 * new record first and then the lists and counters around it, so the failure tests aim at one save
 * of that chain.
 */
#include "app/service/TQNetworkAction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "platform/backend/sdk/BackendFile.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/image/Image.h"
#include "tests/app/AppTest.h"

namespace {

using ActivityList = TQNetworkAction::ActivityList;

// Outcome of one list fetch. activities without a value means the fetch failed, which is not the
// same as a list that came back empty; called only says that the callback has run.
struct Page {
    bool called = false;
    std::optional<ActivityList> activities;
    fnd::MaybeError error;
};

class TQNetworkActionTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        user = signUp("author");
    }

    // Posts with the current user's fields as they are now; waits for the callback.
    std::shared_ptr<TQActivity> post(const std::string& text, int64_t special = 0, int64_t imageType = 1,
                                     std::shared_ptr<TQChannel> channel = nullptr, fnd::MaybeError* errorOut = nullptr,
                                     int* calls = nullptr) {
        TQActivityObject object;
        object.setActivityContent(text);
        object.setImageType(imageType);
        object.setSpecialType(special);
        object.setToChannel(std::move(channel));
        // Image type 0 stands for an own photo and is refused without a picture, so a small one is
        // made for it.
        if (imageType == 0) object.setActivityPhoto(ui::Image::filled({8, 8}, 1, ui::Color{}));
        bool done = false;
        std::shared_ptr<TQActivity> result;
        action.createActivityWithActivityObject(object, [&](std::shared_ptr<TQActivity> activity, fnd::MaybeError error) {
            done = true;
            result = activity;
            // Both outputs are optional; calls counts callbacks, so a test can tell one from
            // several.
            if (errorOut) *errorOut = error;
            if (calls) ++*calls;
        });
        EXPECT_TRUE(runUntil([&] { return done; }, 10));
        runFor(1);  // distinct creation times keep "newest first" well defined
        return result;
    }

    Page feed(int64_t index, int64_t gender, int64_t special, std::optional<std::string> location) {
        Page page;
        action.fetchActivityFromIndex(index, gender, special, location, [&](auto list, auto error) {
            page = {true, std::move(list), error};
        });
        EXPECT_TRUE(runUntil([&] { return page.called; }, 10));
        return page;
    }

    Page channelPage(const std::shared_ptr<TQChannel>& channel, int64_t index, int64_t category) {
        Page page;
        action.fetchActivityFromChannel(channel, index, category, [&](auto list, auto error) {
            page = {true, std::move(list), error};
        });
        EXPECT_TRUE(runUntil([&] { return page.called; }, 10));
        return page;
    }

    // Leaving special empty calls the overload without an appearance filter; true asks for
    // shapeshifted posts alone and false for normal ones alone.
    Page userActivities(const std::shared_ptr<backend::BackendUser>& who, std::optional<bool> special = std::nullopt) {
        Page page;
        auto done = [&](auto list, auto error) { page = {true, std::move(list), error}; };
        if (special) {
            action.fetchUserActivitysFromUser(who, *special, done);
        } else {
            action.fetchUserActivitysFromUser(who, done);
        }
        EXPECT_TRUE(runUntil([&] { return page.called; }, 10));
        return page;
    }

    // Toggles the like of the user signed in behind by: the call likes when this copy does not yet
    // show him among the likers and takes the like back when it does. Passing the action in lets a
    // test like as a user on another client.
    std::pair<bool, fnd::MaybeError> like(TQNetworkAction& by, const std::shared_ptr<TQActivity>& activity) {
        std::optional<std::pair<bool, fnd::MaybeError>> result;
        by.likeOrNoOfActivity(activity, [&](bool ok, fnd::MaybeError error) { result = {ok, error}; });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }, 10));
        // If the callback did not come in time, the fallback reads as a failed like without an
        // error.
        return result.value_or(std::pair<bool, fnd::MaybeError>{false, std::nullopt});
    }

    // The app's comment on `activity`, waited for: the comment (null when it failed) and the error.
    std::pair<std::shared_ptr<TQComment>, fnd::MaybeError> comment(const std::shared_ptr<TQActivity>& activity,
                                                                   const std::string& text) {
        std::optional<std::pair<std::shared_ptr<TQComment>, fnd::MaybeError>> result;
        action.commentToUser(nullptr, std::nullopt, activity, text, [&](auto c, auto e) { result = {c, e}; });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }, 10));
        return result.value_or(std::pair<std::shared_ptr<TQComment>, fnd::MaybeError>{});
    }

    // The activity as the backend stores it now.
    std::shared_ptr<TQActivity> stored(const std::shared_ptr<TQActivity>& activity) {
        // A query for the record, so the result shows what was saved and not what the device still
        // has pending. The two includes load the likers and comments, whose contents the tests
        // read.
        auto query = backend::BackendQuery::forSubclass<TQActivity>();
        query.includeKey("likes");
        query.includeKey("comments");
        auto found = query.getObjectWithId(activity->objectId());
        EXPECT_TRUE(found.ok());
        return std::dynamic_pointer_cast<TQActivity>(found.value);
    }

    static std::vector<std::string> texts(const std::optional<ActivityList>& list) {
        std::vector<std::string> out;
        // A failed fetch and an empty page both give an empty vector; tests that need to tell them
        // apart look at activities or error.
        if (list)
            for (const auto& a : *list) out.push_back(a->activityContent().value_or(""));
        return out;
    }

    static std::vector<std::string> likerIds(const TQActivity& activity) {
        std::vector<std::string> ids;
        for (const auto& v : activity.likes())
            if (auto r = v.as<backend::BackendObject>()) ids.push_back(r->objectId());
        return ids;
    }

    int64_t storedCount(const std::string& className) {
        auto count = backend::BackendQuery(className).countObjects();
        EXPECT_TRUE(count.ok());
        return count.value;
    }

    std::shared_ptr<TQChannel> makeChannel(const std::string& name) {
        auto channel = TQChannel::object();
        channel->setChannelName(name);
        // Starts the count at a written 0, from which the later increases are checked.
        channel->setChannelContentSum(0);
        channel->setCreator(user);
        EXPECT_TRUE(channel->save().ok());
        return channel;
    }

    // Built without a client, so it acts for the user signed in on the default one; peers in the
    // tests get an action made with their own client.
    TQNetworkAction action;
    std::shared_ptr<backend::BackendUser> user;
};

TEST_F(TQNetworkActionTest, FeedConditionsFollowTheFilters) {
    TQCustomUser author(user);
    // One user writes all four posts and is changed before each. He ends with gender 0 in 上海, yet
    // a2 and a3 must still match gender 1, so the filters go by the copy kept in the post.
    struct Post {
        const char* text;
        int64_t gender;
        int64_t special;
        const char* location;
    } posts[] = {{"a1", 0, 0, "北京"}, {"a2", 1, 0, "上海"}, {"a3", 1, 1, "北京"}, {"a4", 0, 1, "上海"}};
    for (const auto& p : posts) {
        author.setGender(p.gender);
        author.setLocationStr(std::string(p.location));
        // A post copies its author as his record stands on the service.
        ASSERT_TRUE(user->save().ok());
        ASSERT_TRUE(post(p.text, p.special));
    }
    // The conditions add up. In the last row gender 1 leaves a2 and a3, special 1 leaves a3, and
    // a3 was written in 北京, so nothing matches 上海.
    struct Case {
        int64_t gender;
        int64_t special;
        std::optional<std::string> location;
        std::vector<std::string> texts;  // newest first
    } cases[] = {
        {2, 2, std::nullopt, {"a4", "a3", "a2", "a1"}},  // 2 leaves both conditions out; no place: all places
        {1, 0, std::nullopt, {"a2"}},                     // female authors of normal posts
        {2, 1, std::nullopt, {"a4", "a3"}},
        {0, 2, std::nullopt, {"a4", "a1"}},
        {0, 2, std::string("北京"), {"a1"}},
        {2, 2, std::string("上海"), {"a4", "a2"}},
        {1, 1, std::string("上海"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gender << "/" << c.special << "/" << c.location.value_or("-"));
        auto page = feed(0, c.gender, c.special, c.location);
        EXPECT_FALSE(page.error);
        EXPECT_EQ(texts(page.activities), c.texts);
    }
    // Related records come in the same answer.
    auto page = feed(0, 2, 2, std::nullopt);
    ASSERT_TRUE(page.activities && !page.activities->empty());
    auto first = page.activities->front();
    ASSERT_TRUE(first->creator());
    EXPECT_EQ(first->creator()->objectId(), user->objectId());
    // The creator has to arrive loaded, not as a bare reference with nothing but an id.
    EXPECT_TRUE(first->creator()->isDataAvailable());
    EXPECT_EQ(first->creatorNickname(), "author的昵称");
    EXPECT_EQ(first->creatorCardNo(), 7);
    EXPECT_EQ(first->creatorCardNumber(), "0420");
}

TEST_F(TQNetworkActionTest, PagesSkipWholePagesOfFiveAndLeaveOutDeletedPosts) {
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(post(std::string("p").append(std::to_string(i))));
    // A page skips index times five posts, with a negative index taken as 0. Of the 17 posts,
    // index 3 skips 15 and leaves p1 and p0; index 4 would skip 20, more than there are, and gives
    // an empty list.
    struct Case {
        int64_t index;
        std::vector<std::string> texts;
    } cases[] = {
        {-1, {"p16", "p15", "p14", "p13", "p12"}},
        {0, {"p16", "p15", "p14", "p13", "p12"}},
        {1, {"p11", "p10", "p9", "p8", "p7"}},
        {3, {"p1", "p0"}},  // skips 15
        {4, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts(feed(c.index, 2, 2, std::nullopt).activities), c.texts) << c.index;
        // The short overload has to agree with 2, 2 and no place, the arguments that filter
        // nothing.
        Page all;
        action.fetchActivityFromIndex(c.index, [&](auto list, auto error) { all = {true, std::move(list), error}; });
        ASSERT_TRUE(runUntil([&] { return all.called; }, 10));
        EXPECT_EQ(texts(all.activities), c.texts) << c.index;
    }
    // A soft-deleted post drops out of every list.
    auto page = feed(0, 2, 2, std::nullopt);
    auto deleted = page.activities->front();
    // The flag is saved but the record itself is not removed. p16 leaves the first page and p11
    // moves up from the second to fill it.
    deleted->setIsDel(1);
    ASSERT_TRUE(deleted->save().ok());
    EXPECT_EQ(texts(feed(0, 2, 2, std::nullopt).activities),
              (std::vector<std::string>{"p15", "p14", "p13", "p12", "p11"}));
    bool done = false;
    std::shared_ptr<TQActivity> reread;
    // The direct read by id hides the deleted post as well: the callback comes, with a null
    // activity.
    action.refreshActivityById(deleted->objectId(), [&](auto activity, auto) {
        reread = activity;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 10));
    EXPECT_FALSE(reread);
}

TEST_F(TQNetworkActionTest, ChannelPagesOrderByCategory) {
    auto channel = makeChannel("夜话");
    auto other = makeChannel("别处");
    auto quiet = post("quiet", 0, 1, channel);
    auto hot = post("hot", 0, 1, channel);
    auto warm = post("warm", 0, 1, channel);
    ASSERT_TRUE(post("elsewhere", 0, 1, other));
    ASSERT_TRUE(quiet && hot && warm);
    ASSERT_TRUE(like(action, hot).first);
    auto peerClient = backend::makeEmbeddedClient("peer.json");
    signUp("peer", peerClient);
    TQNetworkAction peer(peerClient);
    // The peer loads a copy through its own client, so that its like is sent in the peer's
    // session.
    auto hotForPeer = std::dynamic_pointer_cast<TQActivity>(
        backend::BackendQuery::forSubclass<TQActivity>(peerClient).getObjectWithId(hot->objectId()).value);
    ASSERT_TRUE(hotForPeer);
    ASSERT_TRUE(like(peer, hotForPeer).first);
    ASSERT_TRUE(like(action, warm).first);

    // Category 1 puts the most liked first: hot has two likes, warm one and quiet none. Category 0
    // puts the newest first, so warm, written last, comes before hot.
    EXPECT_EQ(texts(channelPage(channel, 0, 1).activities), (std::vector<std::string>{"hot", "warm", "quiet"}));
    EXPECT_EQ(texts(channelPage(channel, 0, 0).activities), (std::vector<std::string>{"warm", "hot", "quiet"}));
    // No order is expected of this category, so the texts are sorted before they are compared.
    auto unordered = texts(channelPage(channel, 0, 2).activities);
    std::sort(unordered.begin(), unordered.end());
    EXPECT_EQ(unordered, (std::vector<std::string>{"hot", "quiet", "warm"}));
    EXPECT_TRUE(texts(channelPage(channel, 1, 0).activities).empty());
}

TEST_F(TQNetworkActionTest, ThemePostUploadsNothingAndStoresTheSnapshot) {
    auto property = TQSkillProperty::object();
    property->setUserTitle(std::string("夜行者"));
    property->setUserTitleEndDate(std::string("2099-01-01 00:00:00"));
    TQCustomUser(user).setSkillProperty(property);
    // Any upload would fail; a theme post makes none. No clock yet: the title has not
    // become valid, so the snapshot leaves it out.
    service->faults().failNext(backend::errc::kInternal, "files");
    auto activity = post("主题", tq::kSpecialShapeshifted, 3);
    ASSERT_TRUE(activity);
    // Removes the fault that was never used up; otherwise the photo upload further down would run
    // into it.
    service->faults().clear();
    auto saved = stored(activity);
    EXPECT_EQ(saved->imageType(), 3);
    EXPECT_FALSE(saved->activityPhoto());
    EXPECT_EQ(saved->isSpecial(), tq::kSpecialShapeshifted);
    EXPECT_EQ(saved->isDel(), 0);
    EXPECT_EQ(saved->likeNum() + saved->hotNum() + saved->commentNum(), 0);
    EXPECT_TRUE(saved->likes().empty());
    EXPECT_TRUE(saved->comments().empty());
    EXPECT_FALSE(saved->creatorTitle());
    EXPECT_FALSE(saved->creatorAvatarTag());
    EXPECT_EQ(saved->creatorLocation(), "北京");

    // An own photo is uploaded and stored with the post.
    auto photo = post("照片", 0, 0);
    ASSERT_TRUE(photo);
    auto savedPhoto = stored(photo);
    ASSERT_TRUE(savedPhoto->activityPhoto());
    EXPECT_FALSE(savedPhoto->activityPhoto()->url().empty());
}

TEST_F(TQNetworkActionTest, UploadErrorCallsBackOnceAndWritesNothing) {
    // Only the upload step is made to fail. It comes before any record is saved, which is why no
    // activity is stored and the user's list stays empty.
    service->faults().failNext(backend::errc::kInternal, "files.upload", "disk full");
    fnd::MaybeError error;
    int calls = 0;
    auto activity = post("照片", 0, 0, nullptr, &error, &calls);
    runFor(5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(activity);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kInternal);
    EXPECT_EQ(storedCount("TQActivity"), 0);
    EXPECT_TRUE(TQCustomUser(user).activityArray().empty());
}

TEST_F(TQNetworkActionTest, UserSaveFailureLeavesTheActivityOutOfTheList) {
    // A field the backend refuses makes the user's save fail after the activity's succeeded.
    user->set("bad key", fnd::Value(1));
    fnd::MaybeError error;
    int calls = 0;
    // The activity is saved first and the user's list after it, so the refusal comes when the post
    // is already stored and the user's list does not hold it.
    EXPECT_FALSE(post("孤儿", 0, 1, nullptr, &error, &calls));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kInvalidKeyName);
    EXPECT_EQ(storedCount("TQActivity"), 1);
    user->removeObjectForKey("bad key");
    auto page = userActivities(user);
    EXPECT_FALSE(page.error);
    ASSERT_TRUE(page.activities);
    EXPECT_TRUE(page.activities->empty());
}

TEST_F(TQNetworkActionTest, ChannelPostReReadsTheChannelAndRaisesItsCountOnce) {
    auto channel = makeChannel("深夜食堂");
    // Four posts went in meanwhile: the stored count is ahead of the loaded one.
    for (int i = 0; i < 4; ++i) {
        // Saved directly and not through the action: the service raises the channel's count for
        // them, while the loaded channel keeps its 0 and the user's activity list is not touched.
        auto elsewhere = TQActivity::object();
        elsewhere->setCreator(user);
        elsewhere->setChannel(channel);
        ASSERT_TRUE(elsewhere->save().ok());
    }
    EXPECT_EQ(channel->channelContentSum(), 0);

    auto activity = post("频道里", 0, 1, channel);
    ASSERT_TRUE(activity);
    ASSERT_TRUE(activity->channel());
    EXPECT_EQ(activity->channel()->objectId(), channel->objectId());
    // Four posts from before plus this one. Counting on from the loaded value would have given 1.
    EXPECT_EQ(channel->channelContentSum(), 5);
    auto reread = backend::BackendQuery::forSubclass<TQChannel>().getObjectWithId(channel->objectId());
    EXPECT_EQ(std::dynamic_pointer_cast<TQChannel>(reread.value)->channelContentSum(), 5);
    EXPECT_EQ(texts(userActivities(user).activities), (std::vector<std::string>{"频道里"}));

    // The channel's save fails (after the activity's and the user's): the activity and the
    // user's list stay stored, and the error of that last save comes back.
    auto broken = makeChannel("坏计数");
    // The last argument lets two saves through before the fault strikes, so the third save of this
    // post is the one that fails.
    service->faults().failNext(backend::errc::kIncorrectType, "records.save", "injected failure", 2);
    fnd::MaybeError error;
    auto before = storedCount("TQActivity");
    EXPECT_FALSE(post("计数失败", 0, 1, broken, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kIncorrectType);
    EXPECT_EQ(storedCount("TQActivity"), before + 1);
    // This list runs oldest first, in the order the posts were added, unlike the feed.
    EXPECT_EQ(texts(userActivities(user).activities), (std::vector<std::string>{"频道里", "计数失败"}));
}

TEST_F(TQNetworkActionTest, LikeTwiceRestoresTheCounters) {
    auto activity = post("点赞");
    ASSERT_TRUE(activity);
    // One like moves both likeNum and hotNum by 1. The checks look at the device's copy first and
    // then at the backend, since either could be wrong alone.
    auto [ok, error] = like(action, activity);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(error);
    EXPECT_EQ(activity->likeNum(), 1);
    EXPECT_EQ(activity->hotNum(), 1);
    EXPECT_EQ(likerIds(*activity), std::vector<std::string>{user->objectId()});
    auto saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 1);
    EXPECT_EQ(saved->hotNum(), 1);
    EXPECT_EQ(likerIds(*saved), std::vector<std::string>{user->objectId()});

    // The same call again, now with the user among the likers, takes the like back and lowers both
    // counters.
    EXPECT_TRUE(like(action, activity).first);
    EXPECT_EQ(activity->likeNum(), 0);
    EXPECT_EQ(activity->hotNum(), 0);
    EXPECT_TRUE(activity->likes().empty());
    saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 0);
    EXPECT_EQ(saved->hotNum(), 0);
    EXPECT_TRUE(saved->likes().empty());
}

TEST_F(TQNetworkActionTest, TwoClientsLikingAtOnceBothCount) {
    auto activity = post("热门");
    ASSERT_TRUE(activity);
    auto peerClient = backend::makeEmbeddedClient("peer.json");
    auto peerUser = signUp("peer", peerClient);
    TQNetworkAction peer(peerClient);
    auto peersCopy = std::dynamic_pointer_cast<TQActivity>(
        backend::BackendQuery::forSubclass<TQActivity>(peerClient).getObjectWithId(activity->objectId()).value);
    ASSERT_TRUE(peersCopy);

    int done = 0;
    // Neither call is waited for before the other starts, and both copies show no likes. If each
    // side stored the count worked out from its own copy, the result would be 1; the two likes
    // have to be added up to reach 2.
    action.likeOrNoOfActivity(activity, [&](bool ok, fnd::MaybeError) { done += ok; });
    peer.likeOrNoOfActivity(peersCopy, [&](bool ok, fnd::MaybeError) { done += ok; });
    // A failed like adds 0, so the wait can only end in time when both have succeeded.
    ASSERT_TRUE(runUntil([&] { return done == 2; }, 10));
    auto saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 2);
    EXPECT_EQ(saved->hotNum(), 2);
    auto ids = likerIds(*saved);
    // Which like was stored first is not fixed, so both id lists are sorted before comparing.
    std::sort(ids.begin(), ids.end());
    auto expected = std::vector<std::string>{user->objectId(), peerUser->objectId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
}

TEST_F(TQNetworkActionTest, FailedLikeLeavesTheRecordAsItWas) {
    auto activity = post("失败");
    ASSERT_TRUE(activity);

    // A like that fails.
    service->faults().failNext(backend::errc::kInternal, "records.save");
    // A failed save must leave the loaded activity without the like too; a leftover liker would
    // turn the next toggle into taking it back.
    auto [ok, error] = like(action, activity);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kInternal);
    EXPECT_EQ(activity->likeNum(), 0);
    EXPECT_EQ(activity->hotNum(), 0);
    EXPECT_TRUE(activity->likes().empty());

    // The next toggle is a like again, and only its own change reaches the backend.
    EXPECT_TRUE(like(action, activity).first);
    auto saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 1);
    EXPECT_EQ(saved->hotNum(), 1);
    EXPECT_EQ(likerIds(*saved), std::vector<std::string>{user->objectId()});

    // Taking the like back fails: still liked, locally and stored.
    service->faults().failNext(backend::errc::kInternal, "records.save");
    // The mirror case: one stored like, a failed attempt to remove it, and both counters still at
    // 1. The toggle after it succeeds and brings them to 0.
    EXPECT_FALSE(like(action, activity).first);
    EXPECT_EQ(activity->likeNum(), 1);
    EXPECT_EQ(activity->hotNum(), 1);
    EXPECT_EQ(likerIds(*activity), std::vector<std::string>{user->objectId()});
    EXPECT_TRUE(like(action, activity).first);
    saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 0);
    EXPECT_EQ(saved->hotNum(), 0);
    EXPECT_TRUE(saved->likes().empty());
}

TEST_F(TQNetworkActionTest, AStaleCopysLikeCountsOnceAndShowsTheTrueState) {
    auto activity = post("旧副本");
    ASSERT_TRUE(activity);
    // Each call gives a separate object for the same record, so a change made through one copy
    // does not show in the other.
    auto load = [&] {
        std::shared_ptr<TQActivity> copy;
        action.refreshActivityById(activity->objectId(), [&](auto a, auto) { copy = a; });
        EXPECT_TRUE(runUntil([&] { return copy != nullptr; }, 10));
        return copy;
    };
    auto first = load();
    auto stale = load();  // shown on another page, loaded before the like

    ASSERT_EQ(like(action, first), (std::pair<bool, fnd::MaybeError>{true, std::nullopt}));
    // Through the stale copy the user taps "like" again: refused by the service, answered with
    // the activity as it is stored.
    auto [ok, error] = like(action, stale);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(error);
    // A refused like still answers success, because the wanted state is already stored; the stale
    // copy takes over the stored likers and counters.
    EXPECT_EQ(likerIds(*stale), std::vector<std::string>{user->objectId()});
    EXPECT_EQ(stale->likeNum(), 1);
    EXPECT_EQ(stale->hotNum(), 1);
    ASSERT_TRUE(stale->creator());
    EXPECT_TRUE(stale->creator()->isDataAvailable());  // re-read with what the pages load
    auto saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 1);
    EXPECT_EQ(saved->hotNum(), 1);
    EXPECT_EQ(likerIds(*saved), std::vector<std::string>{user->objectId()});

    // Taken back through the (now true) copy, then "taken back" again through the other one,
    // which still shows the like: the count never drops below the true number.
    ASSERT_TRUE(like(action, stale).first);
    EXPECT_TRUE(stale->likes().empty());
    // The backend now holds 0 likes while first still shows 1. Its request to take the like back
    // is refused and re-read, so it lands on 0 and not on -1.
    ASSERT_TRUE(like(action, first).first);
    EXPECT_TRUE(first->likes().empty());
    EXPECT_EQ(first->likeNum(), 0);
    saved = stored(activity);
    EXPECT_EQ(saved->likeNum(), 0);
    EXPECT_EQ(saved->hotNum(), 0);
    EXPECT_TRUE(saved->likes().empty());

    // A refusal whose re-read fails answers that error and leaves the copy as it was.
    ASSERT_TRUE(like(action, first).first);  // liked, stored
    ASSERT_TRUE(like(action, stale).first);  // stale (not liked) refused, re-read: liked
    ASSERT_TRUE(like(action, stale).first);  // unliked through it
    // The toggle itself reaches the service and is refused; this fault then hits the read that
    // follows.
    service->faults().failNext(backend::errc::kInternal, "records.fetch");
    auto [okFail, readError] = like(action, first);  // shows liked; stored not liked
    EXPECT_FALSE(okFail);
    ASSERT_TRUE(readError);
    EXPECT_EQ(readError->code, backend::errc::kInternal);
    EXPECT_EQ(likerIds(*first), std::vector<std::string>{user->objectId()});
    EXPECT_EQ(first->likeNum(), 1);
    // The backend stays at 0 while the copy goes on showing 1, as no answer came to correct it.
    EXPECT_EQ(stored(activity)->likeNum(), 0);
}

TEST_F(TQNetworkActionTest, AReportStaysOnTheLoadedRecordOffTheBackend) {
    auto activity = post("举报");
    ASSERT_TRUE(activity);
    // Set on the loaded object alone. The like that follows saves that object, which shows that
    // the save leaves the field behind.
    activity->setIsReport(1);
    ASSERT_TRUE(like(action, activity).first);  // a later save of the same record
    EXPECT_EQ(activity->isReport(), 1);
    auto saved = stored(activity);
    // has() tells a field that was never stored from one stored as 0, which the getter alone could
    // not.
    EXPECT_FALSE(saved->has("isReport"));
    EXPECT_EQ(saved->isReport(), 0);  // every other copy reads "not reported"
    // A re-read of the loaded record keeps what this device knows.
    ASSERT_TRUE(activity->fetch().ok());
    EXPECT_EQ(activity->isReport(), 1);
}

TEST_F(TQNetworkActionTest, WritesWithoutUserOrPictureAnswerCodesStoreNothing) {
    // A photo post whose picture is missing: 122 before anything is uploaded or written.
    fnd::MaybeError error;
    int calls = 0;
    TQActivityObject photoless;
    photoless.setImageType(0);
    action.createActivityWithActivityObject(photoless, [&](std::shared_ptr<TQActivity> a, fnd::MaybeError e) {
        EXPECT_FALSE(a);
        error = e;
        ++calls;
    });
    ASSERT_TRUE(runUntil([&] { return calls == 1; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kInvalidFileName);
    EXPECT_EQ(storedCount("TQActivity"), 0);

    auto activity = post("有人");
    ASSERT_TRUE(activity);
    // Ends the session but leaves activity loaded, so the like and the comment below fail for want
    // of a user and not of a record.
    backend::BackendUser::logOut();
    EXPECT_FALSE(post("没人", 0, 1, nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kSessionMissing);

    auto [liked, likeError] = like(action, activity);
    EXPECT_FALSE(liked);
    ASSERT_TRUE(likeError);
    EXPECT_EQ(likeError->code, backend::errc::kSessionMissing);
    EXPECT_TRUE(activity->likes().empty());
    // Nothing may be left pending on the record, or the next save of it would send the refused
    // like.
    EXPECT_FALSE(activity->isDirty());

    std::optional<std::pair<std::shared_ptr<TQComment>, fnd::MaybeError>> commented;
    action.commentToUser(nullptr, std::nullopt, activity, "悄悄话", [&](auto c, auto e) { commented = {c, e}; });
    ASSERT_TRUE(runUntil([&] { return commented.has_value(); }));
    EXPECT_FALSE(commented->first);
    ASSERT_TRUE(commented->second);
    EXPECT_EQ(commented->second->code, backend::errc::kSessionMissing);

    signUp("checker");  // reads need a session
    EXPECT_EQ(storedCount("TQActivity"), 1);
    EXPECT_EQ(storedCount("TQComment"), 0);
    auto saved = stored(activity);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->commentNum(), 0);
    EXPECT_TRUE(saved->likes().empty());
}

TEST_F(TQNetworkActionTest, BothCommentFailuresAnswerTheirError) {
    auto activity = post("评论失败");
    ASSERT_TRUE(activity);
    // The comment's own save fails: nothing stored, the activity untouched.
    service->faults().failNext(backend::errc::kInternal, "records.save");
    // The comment's save is the first of the two, so this fault stops the action before the stored
    // activity is changed.
    auto [none, saveError] = comment(activity, "第一");
    EXPECT_FALSE(none);
    ASSERT_TRUE(saveError);
    EXPECT_EQ(saveError->code, backend::errc::kInternal);
    EXPECT_EQ(storedCount("TQComment"), 0);
    EXPECT_EQ(stored(activity)->commentNum(), 0);

    // The comment is stored, the activity's save fails: the comment stays outside its list.
    activity->set("bad key", fnd::Value(1));
    // The key sits on the activity, so the comment's own save passes and the activity's is
    // refused. The caller gets a null comment although one is now stored.
    auto [orphan, activityError] = comment(activity, "第二");
    EXPECT_FALSE(orphan);
    ASSERT_TRUE(activityError);
    EXPECT_EQ(activityError->code, backend::errc::kInvalidKeyName);
    EXPECT_EQ(storedCount("TQComment"), 1);
    auto saved = stored(activity);
    EXPECT_EQ(saved->commentNum(), 0);
    EXPECT_EQ(saved->hotNum(), 0);
    EXPECT_TRUE(saved->comments().empty());
}

// The attach of a comment fails after the comment is stored: the device keeps what it did not
// send and sends it with the next comment (both comments, the counters by two), which the
// service takes: both are attached, the counters agree with them, and a like afterwards goes
// through as well.
TEST_F(TQNetworkActionTest, ACommentWhoseAttachFailedGoesWithTheNext) {
    auto posted = post("重试");
    ASSERT_TRUE(posted);
    backend::BackendUser::logOut();
    signUp("commenter");
    auto activity = stored(posted);  // as the commenter's feed loads it
    ASSERT_TRUE(activity);
    // The comment's own save goes through; the attach after it fails.
    service->faults().failNext(backend::errc::kInternal, "records.save", "injected failure", 1);
    // The last argument of the fault lets one save pass, the comment's, and fails the second.
    auto [lost, attachError] = comment(activity, "第一");
    EXPECT_FALSE(lost);
    ASSERT_TRUE(attachError);
    EXPECT_EQ(attachError->code, backend::errc::kInternal);
    EXPECT_EQ(storedCount("TQComment"), 1);
    EXPECT_TRUE(stored(activity)->comments().empty());
    EXPECT_TRUE(activity->isDirty()) << "what the attach did not send is kept for the next save";

    auto [second, secondError] = comment(activity, "第二");
    ASSERT_TRUE(second) << (secondError ? secondError->description : "");
    auto saved = stored(activity);
    ASSERT_EQ(saved->comments().size(), 2u);
    // The lost comment's +1 waited on the device and goes out with the second one's, so the stored
    // counters go from 0 to 2, matching the two attached comments.
    EXPECT_EQ(saved->commentNum(), 2);
    EXPECT_EQ(saved->hotNum(), 2);
    EXPECT_EQ(activity->commentNum(), 2);
    EXPECT_EQ(activity->hotNum(), 2);
    EXPECT_FALSE(activity->isDirty());

    auto [liked, likeError] = like(action, activity);
    EXPECT_TRUE(liked) << (likeError ? likeError->description : "");
    saved = stored(activity);
    EXPECT_EQ(saved->likes().size(), 1u);
    EXPECT_EQ(saved->likeNum(), 1);
    // hotNum adds comments and likes: two comments and one like make 3, while likeNum is 1.
    EXPECT_EQ(saved->hotNum(), 3);
    EXPECT_EQ(activity->hotNum(), 3);
}

TEST_F(TQNetworkActionTest, CommentTakesTheActivitysAppearance) {
    auto activity = post("变身帖", tq::kSpecialShapeshifted);
    ASSERT_TRUE(activity);
    // Hides the fixture's helper of the same name, because one of these comments needs an
    // addressee and his name.
    auto comment = [&](std::shared_ptr<backend::BackendUser> to, std::optional<std::string> toName,
                       const std::string& text) {
        std::shared_ptr<TQComment> result;
        bool done = false;
        action.commentToUser(to, toName, activity, text, [&](auto c, auto) {
            result = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }, 10));
        return result;
    };
    auto plain = comment(nullptr, std::nullopt, "第一");
    ASSERT_TRUE(plain);
    auto peer = signUp("replied", backend::makeEmbeddedClient("peer.json"));
    // The name sent here is a made-up one, to see that it does not end up in the stored comment.
    auto reply = comment(peer, std::string("回复对象"), "第二");
    ASSERT_TRUE(reply);

    auto query = backend::BackendQuery::forSubclass<TQComment>();
    auto storedPlain = std::dynamic_pointer_cast<TQComment>(query.getObjectWithId(plain->objectId()).value);
    ASSERT_TRUE(storedPlain);
    EXPECT_EQ(storedPlain->isSpecial(), tq::kSpecialShapeshifted);
    EXPECT_FALSE(storedPlain->has("toUser"));
    EXPECT_EQ(storedPlain->commentContent(), "第一");
    EXPECT_EQ(storedPlain->commentCreatorName(), "author的昵称");
    EXPECT_EQ(storedPlain->commentCardNo(), 7);
    EXPECT_FALSE(storedPlain->commentAvatarUrl());  // no avatar, no URL
    EXPECT_EQ(storedPlain->activity()->objectId(), activity->objectId());
    auto storedReply = std::dynamic_pointer_cast<TQComment>(query.getObjectWithId(reply->objectId()).value);
    ASSERT_TRUE(storedReply && storedReply->toUser());
    EXPECT_EQ(storedReply->toUser()->objectId(), peer->objectId());
    // The name is the service's copy: in a shapeshifted post, the card and serial the
    // addressee goes by there, whatever the device sent.
    EXPECT_EQ(storedReply->toUserName(), "九尾猫#0420");

    auto saved = stored(activity);
    EXPECT_EQ(saved->commentNum(), 2);
    EXPECT_EQ(saved->hotNum(), 2);
    ASSERT_EQ(saved->comments().size(), 2u);
    EXPECT_EQ(saved->comments()[0].as<TQComment>()->objectId(), plain->objectId());
    EXPECT_EQ(saved->comments()[1].as<TQComment>()->objectId(), reply->objectId());

    // The re-read brings the comments with their authors.
    std::shared_ptr<TQActivity> reread;
    bool done = false;
    action.refreshActivityById(activity->objectId(), [&](auto a, auto) {
        reread = a;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 10));
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->comments().size(), 2u);
    auto second = reread->comments()[1].as<TQComment>();
    ASSERT_TRUE(second && second->commentCreator() && second->toUser());
    // Both users come loaded: the creator has its data, and the addressee's username can be read
    // without a fetch.
    EXPECT_TRUE(second->commentCreator()->isDataAvailable());
    EXPECT_EQ(second->toUser()->username(), "replied");
}

// A comment's copies of its author are his: the app's own comment stores the url of his avatar
// as uploaded, and a comment another device sends with his name and avatar url is stored with
// its sender's own.
TEST_F(TQNetworkActionTest, ACommentCopiesItsAuthorAsStored) {
    auto avatar = backend::BackendFile::fileWithName("avatar.jpg", fnd::Data{1, 2, 3});
    ASSERT_TRUE(avatar->save().ok());
    TQCustomUser(user).setAvatar(avatar);
    // The avatar has to be stored on the user before he comments, because the comment copies the
    // author as the service has him.
    ASSERT_TRUE(user->save().ok());
    auto activity = post("变身帖", tq::kSpecialShapeshifted);
    ASSERT_TRUE(activity);
    std::shared_ptr<TQComment> mine;
    bool done = false;
    action.commentToUser(nullptr, std::nullopt, activity, "我的", [&](auto c, auto) {
        mine = c;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 10));
    ASSERT_TRUE(mine);
    auto query = backend::BackendQuery::forSubclass<TQComment>();
    auto storedMine = std::dynamic_pointer_cast<TQComment>(query.getObjectWithId(mine->objectId()).value);
    ASSERT_TRUE(storedMine);
    EXPECT_EQ(storedMine->commentAvatarUrl(), avatar->url());
    EXPECT_EQ(storedMine->commentCreatorName(), "author的昵称");

    auto peerClient = backend::makeEmbeddedClient("forger.json");
    auto forger = signUp("forger", peerClient, 1, "上海");
    // Built as a raw record, without the action, so that the copied fields can be chosen by hand:
    // the author's name, avatar, gender and place, but the sender as commentCreator.
    auto forged = backend::BackendObject::create("TQComment", peerClient);
    forged->set("commentCreator", fnd::Value(std::static_pointer_cast<backend::BackendObject>(forger)));
    forged->set("activity", fnd::Value(std::static_pointer_cast<backend::BackendObject>(activity)));
    forged->set("commentContent", "冒名");
    forged->set("commentCreatorName", "author的昵称");
    forged->set("commentAvatarUrl", avatar->url());
    forged->set("commentGender", 0);
    forged->set("commentLocation", "北京");
    // The save is accepted. The service does not refuse the differing copies but overwrites them
    // from the sender: gender 0 becomes 1 and 北京 becomes 上海.
    ASSERT_TRUE(forged->save().ok());
    auto storedForged = std::dynamic_pointer_cast<TQComment>(query.getObjectWithId(forged->objectId()).value);
    ASSERT_TRUE(storedForged);
    EXPECT_EQ(storedForged->commentCreatorName(), "forger的昵称");
    // The sender has no avatar, so the url sent along is dropped and not replaced.
    EXPECT_FALSE(storedForged->commentAvatarUrl());
    EXPECT_EQ(storedForged->commentGender(), 1);
    EXPECT_EQ(storedForged->commentLocation(), "上海");
}

TEST_F(TQNetworkActionTest, UserActivitiesSkipSoftDeletedAndFilterAppearance) {
    auto first = post("一", 0);
    auto second = post("二", 1);
    auto third = post("三", 0);
    ASSERT_TRUE(first && second && third);
    // Only the post is changed, not the user's list that holds it, so the fetch has to leave it
    // out.
    first->setIsDel(1);
    ASSERT_TRUE(first->save().ok());

    EXPECT_EQ(texts(userActivities(user).activities), (std::vector<std::string>{"二", "三"}));
    // The filter goes by the appearance given when posting: 二 is the one with special 1.
    EXPECT_EQ(texts(userActivities(user, true).activities), (std::vector<std::string>{"二"}));
    EXPECT_EQ(texts(userActivities(user, false).activities), (std::vector<std::string>{"三"}));

    auto newcomer = signUp("newcomer", backend::makeEmbeddedClient("peer.json"));
    // A user who has posted nothing gets an empty list and no error, so callers can tell this from
    // a failed fetch.
    auto empty = userActivities(newcomer);
    EXPECT_FALSE(empty.error);
    ASSERT_TRUE(empty.activities);
    EXPECT_TRUE(empty.activities->empty());
}

TEST_F(TQNetworkActionTest, ListsFallBackToTheCacheOfTheSameQuery) {
    ASSERT_TRUE(post("缓存"));
    // This answered fetch fills the cache that the next one falls back on.
    EXPECT_EQ(texts(feed(0, 2, 2, std::nullopt).activities), std::vector<std::string>{"缓存"});
    service->faults().setUnreachable(true);
    auto cached = feed(0, 2, 2, std::nullopt);
    // The service is out of reach, yet the same arguments give the same page and no error.
    EXPECT_FALSE(cached.error);
    EXPECT_EQ(texts(cached.activities), std::vector<std::string>{"缓存"});
    // Another page, or other conditions, were never answered: the error comes through.
    auto otherPage = feed(1, 2, 2, std::nullopt);
    EXPECT_TRUE(otherPage.error);
    EXPECT_FALSE(otherPage.activities);
    // Only the gender differs from the cached query, and that is enough to miss.
    EXPECT_TRUE(feed(0, 1, 2, std::nullopt).error);
    service->faults().setUnreachable(false);
}

}  // namespace
