/*
 * Checks TQNetworkAction against the in-process backend: paged and filtered channel lists,
 * creating and following channels, the nickname check, ranks and recommendations, the card
 * catalogue and user lookups. Most calls answer later through a block, so the tests store the
 * answer in locals and run the loop until it has arrived. Data that ordinary users cannot write
 * goes in through the operator's entry to the service. Where creation is meant to fail, the tests
 * also look at what the service holds, because a later step can fail after an earlier one was
 * stored.
 */
#include <gtest/gtest.h>

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/service/TQNetworkAction.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/image/Image.h"
#include "tests/app/AppTest.h"

namespace {

class ChannelAccessTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        user = signUp("maker");
    }

    // A stored channel; each one is saved a second later than the one before.
    std::shared_ptr<TQChannel> storeChannel(const std::string& name, int64_t special, int64_t contentSum) {
        // The newest list is ordered by time, so channels sharing the same second would have no
        // certain order.
        fnd::Clock::shared().advance(1);
        auto channel = TQChannel::object();
        channel->setChannelName(name);
        channel->setIsSpecial(special);
        channel->setChannelThemeNo(3);
        channel->setCreator(user);
        EXPECT_TRUE(channel->save().ok());
        // As many posts as the count says, as the store holds it.
        setAsOperator(channel, {{"channelContentSum", contentSum}});
        return channel;
    }

    std::vector<std::string> names(const std::optional<TQNetworkAction::ChannelList>& list) {
        std::vector<std::string> out;
        // A missing list gives no names, and a channel without a name gives an empty one, so the
        // comparisons need no checks for null.
        if (list)
            for (const auto& c : *list) out.push_back(c->channelName().value_or(""));
        return out;
    }

    // Runs a list fetch to its callback.
    template <class Start>
    std::pair<std::optional<TQNetworkAction::ChannelList>, fnd::MaybeError> list(Start start) {
        bool done = false;
        std::pair<std::optional<TQNetworkAction::ChannelList>, fnd::MaybeError> result;
        // The block writes into locals by reference, so it has to run before this function
        // returns; the wait below sees to that.
        start([&](std::optional<TQNetworkAction::ChannelList> channels, fnd::MaybeError error) {
            result = {std::move(channels), std::move(error)};
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }

    int64_t storedChannels() {
        auto count = backend::BackendQuery("TQChannel").countObjects();
        EXPECT_TRUE(count.ok());
        return count.value;
    }

    std::shared_ptr<backend::BackendUser> user;
    TQNetworkAction action;
};

TEST_F(ChannelAccessTest, NewestAndHottestPagesOfTwenty) {
    for (int i = 0; i < 45; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "c%02d", i);
        // Since 7 and 45 share no factor, the counts are the numbers 0 to 44, each once and out of
        // step with the creation order: i = 1 gives 7, i = 13 gives 1 and i = 32 gives the
        // highest, 44.
        storeChannel(name, i % 2, (i * 7) % 45);
    }
    struct Case { int64_t index; size_t count; const char* first; const char* last; };
    // Of the 45 channels page 0 holds c44 to c25, page 1 holds c24 to c05 and page 2 the five that
    // remain. Page 3 is empty without an error, and -1 is treated as page 0.
    for (Case c : {Case{0, 20, "c44", "c25"}, Case{-1, 20, "c44", "c25"}, Case{1, 20, "c24", "c05"},
                   Case{2, 5, "c04", "c00"}, Case{3, 0, "", ""}}) {
        auto [channels, error] = list([&](auto block) { action.fetchNewestChannelFromIndex(c.index, tq::kFilterAll, block); });
        ASSERT_FALSE(error);
        auto got = names(channels);
        ASSERT_EQ(got.size(), c.count) << c.index;
        // Reading the front or back of an empty vector is undefined, so the empty page stops here.
        if (c.count == 0) continue;
        EXPECT_EQ(got.front(), c.first) << c.index;
        EXPECT_EQ(got.back(), c.last) << c.index;
    }

    auto [hottest, error] = list([&](auto block) { action.fetchHotestChannelFromIndex(0, tq::kFilterAll, block); });
    ASSERT_FALSE(error);
    ASSERT_EQ(hottest->size(), 20u);
    for (size_t i = 1; i < hottest->size(); ++i)
        EXPECT_GE((*hottest)[i - 1]->channelContentSum(), (*hottest)[i]->channelContentSum());
    EXPECT_EQ((*hottest)[0]->channelContentSum(), 44);
    // The creator comes along loaded.
    EXPECT_EQ(TQCustomUser((*hottest)[0]->creator()).nickname(), "maker的昵称");
}

TEST_F(ChannelAccessTest, AppearanceFilter) {
    storeChannel("normal-1", tq::kSpecialNormal, 1);
    storeChannel("shifted-1", tq::kSpecialShapeshifted, 2);
    storeChannel("normal-2", tq::kSpecialNormal, 3);
    struct Case { int64_t special; std::vector<std::string> newest; };
    // The newest list is compared by name and order, the hottest only by its size.
    for (const Case& c : {Case{tq::kSpecialNormal, {"normal-2", "normal-1"}},
                          Case{tq::kSpecialShapeshifted, {"shifted-1"}},
                          Case{tq::kFilterAll, {"normal-2", "shifted-1", "normal-1"}}}) {
        auto newest = list([&](auto block) { action.fetchNewestChannelFromIndex(0, c.special, block); });
        EXPECT_EQ(names(newest.first), c.newest) << c.special;
        auto hottest = list([&](auto block) { action.fetchHotestChannelFromIndex(0, c.special, block); });
        EXPECT_EQ(names(hottest.first).size(), c.newest.size()) << c.special;
    }
}

TEST_F(ChannelAccessTest, CreatingAChannelMakesTheCreatorFollowIt) {
    struct Case { int64_t theme; bool picture; };
    // A theme number of 0 stands for a picture of the user's own; any other row here uses a
    // numbered theme and stores no picture.
    for (Case c : {Case{7, false}, Case{0, true}}) {
        TQChannelObject object;
        object.setChannelName(c.picture ? "我的图" : "主题七");
        object.setIsSpecial(tq::kSpecialShapeshifted);
        object.setChannelThemeType(c.theme);
        if (c.picture) object.setChannelCustomImage(ui::Image::filled(ui::Size{40, 30}, 1, ui::Color::green()));
        int calls = 0;
        std::shared_ptr<TQChannel> made;
        fnd::MaybeError error;
        action.createChannelWithObject(object, [&](std::shared_ptr<TQChannel> channel, fnd::MaybeError e) {
            ++calls;
            made = std::move(channel);
            error = std::move(e);
        });
        ASSERT_TRUE(runUntil([&] { return calls > 0; }));
        ASSERT_FALSE(error) << error->localizedDescription();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->channelThemeNo(), c.theme);
        EXPECT_EQ(made->isSpecial(), tq::kSpecialShapeshifted);
        // The channel keeps its own copy of the creator's nickname, card number and serial. The
        // expected values are the ones signUp gives each account.
        EXPECT_EQ(made->creatorNickname(), "maker的昵称");
        EXPECT_EQ(made->creatorCardNo(), 7);
        EXPECT_EQ(made->creatorCardNumber(), "0420");
        EXPECT_EQ(made->channelContentSum(), 0);
        auto picture = made->channelCustomImage();
        EXPECT_EQ(picture != nullptr, c.picture);
        if (picture) {
            auto bytes = picture->getData();
            ASSERT_TRUE(bytes.ok());
            auto decoded = ui::Image::fromData(bytes.value);
            ASSERT_TRUE(decoded);  // stored as a PNG
            // The picture was made 40 by 30 at scale 1, so 40 points are also 40 pixels after the
            // trip through the service.
            EXPECT_EQ(decoded->pixelWidth(), 40);
        }
    }
    // The creator follows both, as the service has them.
    std::optional<fnd::Array> follows;
    action.fetchUserFollowChannelWithBlock([&](std::optional<fnd::Array> values, fnd::MaybeError error) {
        EXPECT_FALSE(error);
        follows = std::move(values);
    });
    // On an error the array would stay unset and this wait would fail. The follows come back in
    // the order in which the channels were made.
    ASSERT_TRUE(runUntil([&] { return follows.has_value(); }));
    ASSERT_EQ(follows->size(), 2u);
    EXPECT_EQ((*follows)[0].as<TQChannel>()->channelName(), "主题七");
    EXPECT_EQ((*follows)[1].as<TQChannel>()->channelName(), "我的图");
}

TEST_F(ChannelAccessTest, PictureUploadErrorStoresNoChannel) {
    // Only the file upload fails. It comes before the channel is saved, so the error has to end
    // the creation there.
    service->faults().failNext(backend::errc::kConnectionFailed, "files");
    TQChannelObject object;
    object.setChannelName("失败");
    object.setChannelThemeType(0);
    object.setChannelCustomImage(ui::Image::filled(ui::Size{10, 10}, 1, ui::Color::red()));
    int calls = 0;
    fnd::MaybeError error;
    action.createChannelWithObject(object, [&](std::shared_ptr<TQChannel> channel, fnd::MaybeError e) {
        ++calls;
        EXPECT_FALSE(channel);
        error = std::move(e);
    });
    // A fixed time is used in place of a wait for the first answer, so a second call of the block
    // would be counted as well.
    runFor(5);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, backend::errc::kConnectionFailed);
    EXPECT_EQ(storedChannels(), 0);
    EXPECT_TRUE(TQCustomUser(user).followChannels().empty());
}

TEST_F(ChannelAccessTest, ChannelCreationFailuresAnswerTheFailingStep) {
    // Runs one creation to its answer and returns the channel with its error. If no answer comes,
    // the check fails and an empty pair is returned, so the caller can go on.
    auto create = [&](const TQChannelObject& object) {
        std::optional<std::pair<std::shared_ptr<TQChannel>, fnd::MaybeError>> result;
        action.createChannelWithObject(object, [&](auto c, auto e) { result = {c, e}; });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<std::shared_ptr<TQChannel>, fnd::MaybeError>{});
    };
    TQChannelObject themed;
    themed.setChannelName("频道");
    themed.setChannelThemeType(2);

    // The channel's save fails: nothing stored, nothing followed.
    service->faults().failNext(backend::errc::kInternal, "records.save");
    // Creation saves the channel first and the creator, with the new follow, second. This failure
    // hits the first save, so the second is never reached.
    auto [none, channelError] = create(themed);
    EXPECT_FALSE(none);
    ASSERT_TRUE(channelError);
    EXPECT_EQ(channelError->code, backend::errc::kInternal);
    EXPECT_EQ(storedChannels(), 0);

    // The channel is stored, the creator's save fails: answered with that error, not followed.
    user->set("bad key", fnd::Value(1));
    auto [unfollowed, userError] = create(themed);
    EXPECT_FALSE(unfollowed);
    ASSERT_TRUE(userError);
    EXPECT_EQ(userError->code, backend::errc::kInvalidKeyName);
    // The channel saved in the first step stays in the service. Creation does not take it back
    // when the creator's save fails.
    EXPECT_EQ(storedChannels(), 1);
    user->removeObjectForKey("bad key");
    // The user is read again from the service, since the follow list on the device need not match
    // what was stored.
    auto stored = backend::BackendQuery::userQuery().getObjectWithId(user->objectId());
    ASSERT_TRUE(stored.ok());
    EXPECT_TRUE(stored.value->getArray("followChannels").empty());

    // Own picture without a picture: 122; nobody signed in: 206. Nothing more is stored.
    TQChannelObject pictureless;
    pictureless.setChannelName("无图");
    pictureless.setChannelThemeType(0);
    // Theme 0 asks for a picture and none was set, so this attempt ends before anything is saved.
    auto [noPicture, pictureError] = create(pictureless);
    EXPECT_FALSE(noPicture);
    ASSERT_TRUE(pictureError);
    EXPECT_EQ(pictureError->code, backend::errc::kInvalidFileName);
    backend::BackendUser::logOut();
    auto [nobody, sessionError] = create(themed);
    EXPECT_FALSE(nobody);
    ASSERT_TRUE(sessionError);
    EXPECT_EQ(sessionError->code, backend::errc::kSessionMissing);
    signUp("checker");  // reads need a session
    // The count is still 1, the channel left by the second attempt; neither of the last two added
    // one.
    EXPECT_EQ(storedChannels(), 1);
}

TEST_F(ChannelAccessTest, FollowerOfNothingGetsAnEmptyArray) {
    bool done = false;
    action.fetchUserFollowChannelWithBlock([&](std::optional<fnd::Array> values, fnd::MaybeError error) {
        EXPECT_FALSE(error);
        // A user who follows nothing gets an empty array and not a missing one. If this fails,
        // only the block is left, done stays false and the wait below fails too.
        ASSERT_TRUE(values);
        EXPECT_TRUE(values->empty());
        done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
}

TEST_F(ChannelAccessTest, NicknameCheck) {
    struct Case { const char* nickname; bool taken; };
    // The comparison is exact: the third name differs from a taken one only in its capital letters
    // and counts as free.
    for (Case c : {Case{"maker的昵称", true}, Case{"没人用的名字", false}, Case{"MAKER的昵称", false}}) {
        bool done = false;
        action.isNicknameHasUsed(c.nickname, [&](std::shared_ptr<backend::BackendUser> found, fnd::MaybeError error) {
            EXPECT_EQ(found != nullptr, c.taken) << c.nickname;
            if (c.taken) {
                EXPECT_EQ(found->objectId(), user->objectId());
                EXPECT_FALSE(error);
            } else {
                // A free name arrives as an error with the code for an object not found. A caller
                // therefore has to tell this code apart from a real failure before treating the
                // name as free.
                ASSERT_TRUE(error) << c.nickname;
                EXPECT_EQ(error->code, backend::errc::kObjectNotFound);
            }
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
}

TEST_F(ChannelAccessTest, RanksAndRecommendationsComeWithTheirChannels) {
    auto channel = storeChannel("推荐", 0, 0);
    // Records written straight to the service need the reference in its stored form, with type,
    // class and id, since no SDK object converts it.
    backend::Json pointer{{"__type", "Pointer"}, {"className", "TQChannel"}, {"objectId", channel->objectId()}};
    ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "ZTQChannelRank"},
                                                           {"changes", {{"rankIndex", 1}, {"channelId", pointer}}}}).ok());
    ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "ZTQChannelRecommend"},
                                                           {"changes", {{"channelId", pointer}}}}).ok());
    bool ranked = false, recommended = false;
    action.fetchChannelRankWithBlock([&](auto ranks, fnd::MaybeError error) {
        ASSERT_FALSE(error);
        ASSERT_EQ(ranks->size(), 1u);
        // The name is readable straight away, so the query brings the channel along and not just a
        // reference to it.
        EXPECT_EQ((*ranks)[0]->channelId()->channelName(), "推荐");
        ranked = true;
    });
    action.fetchChannelRecommendWithBlock([&](auto recommendations, fnd::MaybeError error) {
        ASSERT_FALSE(error);
        ASSERT_EQ(recommendations->size(), 1u);
        EXPECT_EQ((*recommendations)[0]->channelId()->channelName(), "推荐");
        recommended = true;
    });
    // Both fetches run at the same time and may answer in either order, so the wait needs both
    // flags.
    EXPECT_TRUE(runUntil([&] { return ranked && recommended; }));
}

TEST_F(ChannelAccessTest, CatalogueComesByCardNumberUpToAThousand) {
    // This device never fetched "ReviewSwitch": the cards come from the review catalogue.
    ASSERT_EQ(TQConfig_Card::parseClassName(), "TQConfig_Card_Review");
    const char* cls = "TQConfig_Card_Review";
    // The seeded catalogue plus enough cards, stored in descending order, to pass the limit.
    for (int no = 1100; no > 90; --no)
        ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", cls}, {"changes", {{"cardNo", no}}}}).ok());
    std::optional<std::vector<std::shared_ptr<TQConfig_Card>>> cards;
    action.fetchCardConfigWithBlock([&](auto list, fnd::MaybeError error) {
        EXPECT_FALSE(error);
        cards = std::move(list);
    });
    ASSERT_TRUE(runUntil([&] { return cards.has_value(); }));
    ASSERT_EQ(cards->size(), 1000u);
    // The list starts with the seeded number 1, so the cut at 1000 drops the highest numbers and
    // keeps the lowest.
    EXPECT_EQ(cards->front()->cardNo(), 1);
    // Equal neighbours are allowed, as card numbers need not be unique.
    for (size_t i = 1; i < cards->size(); ++i) ASSERT_LE((*cards)[i - 1]->cardNo(), (*cards)[i]->cardNo());
}

TEST_F(ChannelAccessTest, ReviewSwitchChoosesTheCatalogueClass) {
    // Number 0 sorts before the seeded cards, so this name comes first exactly when TQConfig_Card
    // is the class being read.
    ASSERT_TRUE(service->handleAsOperator("records.save", {{"className", "TQConfig_Card"},
                                                           {"changes", {{"cardNo", 0}, {"cardName", "正式"}}}}).ok());
    auto firstName = [&] {
        std::optional<std::vector<std::shared_ptr<TQConfig_Card>>> cards;
        action.fetchCardConfigWithBlock([&](auto list, fnd::MaybeError) { cards = std::move(list); });
        EXPECT_TRUE(runUntil([&] { return cards.has_value(); }));
        return cards && !cards->empty() ? cards->front()->cardName() : std::nullopt;
    };
    EXPECT_NE(firstName(), "正式");  // never fetched: the review catalogue
    // Setting the parameter on the service is not enough. The device goes by the values it has
    // fetched, so the switch takes effect after the fetch below.
    ASSERT_FALSE(service->setParameter("ReviewSwitch", 1));
    bool fetched = false;
    backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError) { fetched = true; });
    ASSERT_TRUE(runUntil([&] { return fetched; }));
    EXPECT_EQ(firstName(), "正式");
}

TEST_F(ChannelAccessTest, ObjectIdsInOrder) {
    auto a = storeChannel("a", 0, 0);
    auto b = storeChannel("b", 0, 0);
    // The ids are asked for in the reverse of the creation order, which shows that the result
    // follows the input and is not sorted.
    EXPECT_EQ(TQNetworkAction::getObjectIds({b, a}), (std::vector<std::string>{b->objectId(), a->objectId()}));
    // Unlike the block calls above, this one returns the user directly, and answers null for an
    // unknown id.
    auto fetched = action.fetchUserWithId(user->objectId());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(TQCustomUser(fetched).nickname(), "maker的昵称");
    EXPECT_FALSE(action.fetchUserWithId("nobody"));
}

}  // namespace
