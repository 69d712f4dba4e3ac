/*
 * Runs whole casts of skill cards by one user on another against an embedded service, and checks
 * what is stored, what the caster pays and which error comes back. SetUp prepares online
 * parameters, server clock, cards and two users; giveTarget stores the effects a target starts
 * with, cast puts a card on the caster and waits for the answer, and storedEffects reads the
 * result back. Target and caster sit on separate clients, so a check on the target does not see
 * the caster's memory. Failures are injected after giveTarget, whose own saves would use them up.
 */
#include "app/service/TQSkill.h"

#include <gtest/gtest.h>

#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDCache.h"
#include "platform/backend/embedded/EmbeddedBackend.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/backend/service/Service.h"
#include "tests/app/AppTest.h"
#include "tests/app/skill/SkillCards.h"

namespace {

using skilltest::card;
using skilltest::kPassed;
using skilltest::kRunning;

constexpr const char* kNow = "2015-12-13 16:00:00";

// The effects of a target, as stored before a cast.
struct Effects {
    std::optional<std::string> title, titleEnd, tag, tagEnd, voice, voiceEnd;
};
Effects titled(const char* t, const char* end) {
    Effects e;
    e.title = t;
    e.titleEnd = end;
    return e;
}
Effects headwear(const char* t, const char* end) {
    Effects e;
    e.tag = t;
    e.tagEnd = end;
    return e;
}
Effects voiced(const char* v, const char* end) {
    Effects e;
    e.voice = v;
    e.voiceEnd = end;
    return e;
}

class TQSkillTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        // A level-1 card gets a cool-down of 600 s, effects that last 86400 s (one day) and 3
        // uses. The values have to be on the service before the fetch below, which brings them
        // into the app.
        ASSERT_FALSE(service->setParameter("CDOfCard1", 600));
        ASSERT_FALSE(service->setParameter("ActiveTimeOfCard1", 86400));
        ASSERT_FALSE(service->setParameter("SkillNumberOfCard1", 3));
        bool fetched = false;
        backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError) { fetched = true; });
        ASSERT_TRUE(runUntil([&] { return fetched; }));
        clock = YVTimeSystem::sharedInstance();
        // The clock has no time until the service has answered. The fixed dates of the tests lie
        // one hour to either side of kNow, so a clock that starts elsewhere has to stop the set-up
        // here.
        ASSERT_TRUE(runUntil([&] { return clock->curDateStr().has_value(); }, 5));
        ASSERT_EQ(clock->curDateStr(), kNow);
        auto functions = TQShareFunction::defaultFunc();
        // Waits out a fetch that may still be running, so that it cannot end after the cards are
        // set by hand.
        runUntil([&] { return !functions->isFetchingCardConfig(); });
        // Category 1 clears the effect its result names: 3 the title, 2 the headwear, 1 the voice,
        // while 7 names none of them. Categories 2, 3 and 4 set headwear, voice and title to the
        // result text. Card 17 differs by its level 2, and card 18 by a category that changes no
        // effect.
        const std::vector<std::shared_ptr<TQConfig_Card>> cards = {
            card(11, 1, "3"), card(12, 1, "2"), card(13, 1, "1"), card(19, 1, "7"),
            card(14, 2, "hat"), card(15, 3, "voice_a"), card(16, 4, "大侠"),
            card(17, 2, "crown", "2"), card(18, 9, "x"),
        };
        TQShareParam::shareInstance()->setCardConfigArray(cards);
        skilltest::intoCatalogue(*service, cards);

        peer = backend::makeEmbeddedClient("Peer.json");
        // Signed up on the peer client, which leaves the caster as the signed-in user of the app's
        // own client, where a cast looks for its caster.
        target = signUp("target", peer, 1);
        caster = signUp("caster");
        TQCustomUser(caster).setSkillNum(3);
        ASSERT_TRUE(caster->save().ok());
    }

    // Gives the target a fresh effects record with these effects.
    void giveTarget(const Effects& e) {
        // A new record each time, so no effect of an earlier row can linger in a field this one
        // leaves unset.
        auto p = std::make_shared<TQSkillProperty>();
        p->setClient(peer);
        p->setUserTitle(e.title);
        p->setUserTitleEndDate(e.titleEnd);
        p->setAvatarTag(e.tag);
        p->setAvatarTagEndDate(e.tagEnd);
        p->setAutoMessageSkill(e.voice);
        p->setAutoMessageEndDate(e.voiceEnd);
        // The record is stored before the user, so that the user's save can point to an object the
        // service already knows.
        ASSERT_TRUE(p->save().ok());
        TQCustomUser(target).setSkillProperty(p);
        ASSERT_TRUE(target->save().ok());
    }

    // The target's effects record as the service holds it now.
    std::shared_ptr<TQSkillProperty> storedEffects() {
        auto query = backend::BackendQuery::userQuery(peer);
        query.whereKeyEqualTo("objectId", fnd::Value(target->objectId())).includeKey("skillProperty");
        auto found = query.getFirstObject();
        auto user = std::dynamic_pointer_cast<backend::BackendUser>(found.value);
        return user ? TQCustomUser(user).skillProperty() : nullptr;
    }

    struct Outcome {
        // Tells a cast that was answered with a failure from one that was never answered;
        // succeeded is false in both.
        bool done = false;
        bool succeeded = false;
        fnd::MaybeError error;
    };
    Outcome cast(int64_t cardNo, const std::string& targetId) {
        // The skill is given only the target's id, so the card travels on the signed-in user. It
        // is set in memory, and this helper does not save it.
        TQCustomUser(caster).setCardNo(cardNo);
        auto skill = TQSkill::initWithUserId(targetId);
        Outcome out;
        skill->useSkillWithBlock([&](bool ok, fnd::MaybeError error) {
            out.done = true;
            out.succeeded = ok;
            out.error = error;
        });
        // The wait keeps out, which the block writes by reference, alive until the answer. After a
        // time-out done is still false, so callers check it or the error.
        runUntil([&] { return out.done; });
        return out;
    }

    // Seconds from the server clock's now to a time text.
    double secondsUntil(const std::optional<std::string>& time) {
        // A missing or unreadable date gives a number so far in the past that a comparison with an
        // expected duration fails.
        if (!time) return -1e9;
        auto date = clock->getDate(*time, YVTimeSystem::kStyleDateTime);
        return date ? date->seconds - clock->curDate()->seconds : -1e9;
    }

    std::shared_ptr<YVTimeSystem> clock;
    std::shared_ptr<backend::Client> peer;
    std::shared_ptr<backend::BackendUser> target, caster;
};

// A clear needs the effect it names to be running, and a set needs its own effect not to be
// running; effects of another kind do not matter. An end equal to now counts as over: with the end
// at 16:00:00, card 11 is refused because nothing is left to clear, while card 16 may set a new
// title.
TEST_F(TQSkillTest, CastTable) {
    enum Kind { Title, Tag, Voice, None };
    struct Case {
        const char* what;
        int64_t cardNo;
        Effects before;
        bool allowed;
        const char* refusal;  // text of the caster's card category
        Kind changed;         // which effect the cast changes
        bool cleared;
        std::optional<std::string> value;  // the value set
    };
    const std::string clearText = "对方没有被施放技能，无法清除";
    const Case cases[] = {
        {"clear title, title runs", 11, titled("王者", kRunning), true, "", Title, true, {}},
        {"clear title, title passed", 11, titled("王者", kPassed), false, "对方没有被施放技能，无法清除", None, false, {}},
        {"clear title, title ends now", 11, titled("王者", kNow), false, "对方没有被施放技能，无法清除", None, false, {}},
        {"clear headwear, headwear passed", 12, headwear("cap", kPassed), false, "对方没有被施放技能，无法清除", None, false, {}},
        {"clear headwear, headwear runs", 12, headwear("cap", kRunning), true, "", Tag, true, {}},
        {"clear voice, no voice", 13, titled("王者", kRunning), false, "对方没有被施放技能，无法清除", None, false, {}},
        {"clear voice, voice runs", 13, voiced("v", kRunning), true, "", Voice, true, {}},
        {"clear of another kind", 19, titled("王者", kRunning), true, "", None, false, {}},
        {"headwear, headwear runs", 14, headwear("cap", kRunning), false, "对方已经有头饰啦", None, false, {}},
        {"headwear, title runs", 14, titled("王者", kRunning), true, "", Tag, false, "hat"},
        {"headwear, headwear passed", 14, headwear("cap", kPassed), true, "", Tag, false, "hat"},
        {"voice, voice runs", 15, voiced("v", kRunning), false, "对方已经有自动回复语音啦", None, false, {}},
        {"voice, nothing", 15, Effects(), true, "", Voice, false, "voice_a"},
        {"title, title runs", 16, titled("王者", kRunning), false, "对方已经有称号啦", None, false, {}},
        {"title, title ends now", 16, titled("王者", kNow), true, "", Title, false, "大侠"},
        {"other category", 18, titled("王者", kRunning), true, "", None, false, {}},
    };
    // Counts down once for each allowed row and goes on below zero: nine allowed rows take it from
    // 3 to -6, so a cast is not stopped by having no uses left.
    int64_t uses = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        giveTarget(c.before);
        // Each row starts with an outdated copy of the target in the chat's user cache, so a
        // row proves the cast replaced it (or, when refused, left it alone).
        auto stale = std::dynamic_pointer_cast<backend::BackendUser>(
            backend::BackendObject::withoutData("_User", target->objectId(), peer));
        ASSERT_TRUE(stale);
        CDCache::registerUser(stale);
        auto out = cast(c.cardNo, target->objectId());
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.succeeded, c.allowed);
        auto after = storedEffects();
        ASSERT_TRUE(after);
        if (!c.allowed) {
            ASSERT_TRUE(out.error);
            EXPECT_EQ(out.error->code, 10010);
            EXPECT_EQ(out.error->domain, "can't use skill");
            // The refusals share one code and domain; the text to show comes from the category of
            // the card.
            EXPECT_EQ(TQSkill::initWithCard(TQShareFunction::defaultFunc()->fetchCardObjectByNo(c.cardNo))->skillCategoryStr(),
                      c.refusal);
            // Nothing written: neither the target nor the caster.
            EXPECT_EQ(after->userTitle(), c.before.title);
            EXPECT_EQ(after->avatarTag(), c.before.tag);
            EXPECT_EQ(after->autoMessageSkill(), c.before.voice);
            EXPECT_EQ(TQCustomUser(caster).skillNum(), uses);
            EXPECT_EQ(CDCache::lookupUser(target->objectId()), stale);
            continue;
        }
        EXPECT_FALSE(out.error);
        --uses;
        EXPECT_EQ(TQCustomUser(caster).skillNum(), uses);
        // Checks one effect against three outcomes: untouched with value and end as before,
        // cleared with both gone, or set to the card's result. It runs for all three kinds, so a
        // cast that spills over into another effect is caught.
        auto expectEffect = [&](Kind kind, const std::optional<std::string>& value, const std::optional<std::string>& end,
                                const std::optional<std::string>& beforeValue, const std::optional<std::string>& beforeEnd) {
            if (c.changed != kind) {
                EXPECT_EQ(value, beforeValue);
                EXPECT_EQ(end, beforeEnd);
            } else if (c.cleared) {
                EXPECT_FALSE(value);
                EXPECT_FALSE(end);
            } else {
                EXPECT_EQ(value, c.value);
                // 86400 s is the level-1 duration from SetUp; the 2 s allow for time that passes
                // on the clock after the cast.
                EXPECT_NEAR(secondsUntil(end), 86400, 2);
            }
        };
        expectEffect(Title, after->userTitle(), after->userTitleEndDate(), c.before.title, c.before.titleEnd);
        expectEffect(Tag, after->avatarTag(), after->avatarTagEndDate(), c.before.tag, c.before.tagEnd);
        expectEffect(Voice, after->autoMessageSkill(), after->autoMessageEndDate(), c.before.voice, c.before.voiceEnd);
        // The chat sees the fresher target: the cached record carries the effects just stored.
        auto cached = CDCache::lookupUser(target->objectId());
        ASSERT_TRUE(cached);
        EXPECT_NE(cached, stale);
        auto seen = TQCustomUser(cached).skillProperty();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->userTitle(), after->userTitle());
        EXPECT_EQ(seen->avatarTag(), after->avatarTag());
        EXPECT_EQ(seen->autoMessageSkill(), after->autoMessageSkill());
        EXPECT_EQ(seen->userTitleEndDate(), after->userTitleEndDate());
    }
}

// The other level texts tried here give zeros, even an empty one and one that is not a number: no
// uses, no duration and no cool-down.
TEST_F(TQSkillTest, OnlyLevelOneReadsTheOnlineParameters) {
    struct Case {
        const char* level;
        int64_t uses;
        double active, cd;
    };
    const Case cases[] = {{"1", 3, 86400, 600}, {"2", 0, 0, 0}, {"0", 0, 0, 0}, {"", 0, 0, 0}, {"abc", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        auto skill = TQSkill::initWithCard(card(30, 2, "hat", c.level));
        EXPECT_EQ(skill->skillNumFromLevel(), c.uses);
        EXPECT_EQ(skill->skillActiveTimeFromLevel(), c.active);
        EXPECT_EQ(skill->skillCDTimeForLevel(), c.cd);
    }
    // An effect of a level-2 card ends at the current second and has passed at once.
    auto skill = TQSkill::initWithCard(card(17, 2, "crown", "2"));
    EXPECT_EQ(skill->addSkillTimeSinceNow(), clock->curDateStr());
    // The end is now plus 0 seconds, and the comparison counts equal times as passed, although its
    // name speaks of more.
    EXPECT_TRUE(skill->curDateStrMoreThanDateStr(skill->addSkillTimeSinceNow()));
}

TEST_F(TQSkillTest, CoolDownAfterACast) {
    auto skill = TQSkill::init();
    EXPECT_EQ(skill->skillCDTimeInterval(), 0);  // no cool-down date yet
    giveTarget(Effects());
    auto out = cast(16, target->objectId());
    ASSERT_TRUE(out.succeeded);
    // Made again after the cast; it takes its card, number 16, from the signed-in user.
    skill = TQSkill::init();
    EXPECT_EQ(skill->skillName(), "技能16");
    EXPECT_EQ(skill->skillDetials(), "说明16");
    EXPECT_EQ(skill->skillCategory(), 4);
    EXPECT_NEAR(skill->skillCDTimeInterval(), 600, 2);
    EXPECT_EQ(skill->skillNum(), 2);
    // Stored on the caster too.
    auto stored = backend::BackendQuery::userQuery(peer).getObjectWithId(caster->objectId());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value->getInt("skillNum"), 2);
    EXPECT_EQ(stored.value->getString("skillCDDate"), TQCustomUser(caster).skillCDDate());
    // One second past the 600 s. The interval may go negative, so zero or less means ready.
    runFor(601);
    EXPECT_LE(TQSkill::init()->skillCDTimeInterval(), 0);
}

TEST_F(TQSkillTest, FailedTargetSaveLeavesTheCasterUntouched) {
    giveTarget(titled("王者", kRunning));
    // Only the next save fails, and in a cast that is the save of the target's effects. The caster
    // comes after it, so no use is paid and no cool-down starts.
    service->faults().failNext(backend::errc::kInternal, "records.save");
    auto out = cast(11, target->objectId());
    ASSERT_TRUE(out.done);
    EXPECT_FALSE(out.succeeded);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->code, 10010);
    EXPECT_EQ(TQCustomUser(caster).skillNum(), 3);
    EXPECT_FALSE(TQCustomUser(caster).skillCDDate());
    EXPECT_EQ(storedEffects()->userTitle(), "王者");
}

TEST_F(TQSkillTest, MissingTargetOrRecord) {
    // A clear finds nothing to clear: refused as usual.
    auto out = cast(11, "nosuchuser00000000000000");
    // A user who cannot be found looks like one with no running effect, so the clear is refused
    // before a record is needed.
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, 10010);
    // A set has no record to write to.
    out = cast(14, "nosuchuser00000000000000");
    ASSERT_TRUE(out.error);
    EXPECT_FALSE(out.succeeded);
    // A set passes that check, as no headwear is running, and fails only when it has to write.
    EXPECT_EQ(out.error->code, TQSkill::kErrorNoTarget);
    EXPECT_EQ(TQCustomUser(caster).skillNum(), 3);
    // A target without an effects record.
    out = cast(16, target->objectId());
    ASSERT_TRUE(out.error);
    // giveTarget is not called in this test, so the target from SetUp exists but has no effects
    // record.
    EXPECT_EQ(out.error->code, TQSkill::kErrorNoTarget);
}

TEST_F(TQSkillTest, NobodySignedInCastsNothing) {
    giveTarget(Effects());
    // Made while the caster is still signed in, which shows that the caster is checked when the
    // cast runs.
    auto skill = TQSkill::initWithUserId(target->objectId());
    backend::BackendUser::logOut();
    Outcome out;
    skill->useSkillWithBlock([&](bool ok, fnd::MaybeError error) {
        out = {true, ok, error};
    });
    ASSERT_TRUE(runUntil([&] { return out.done; }));
    EXPECT_FALSE(out.succeeded);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, TQSkill::kErrorNoCaster);
    EXPECT_EQ(out.error->domain, TQSkill::kErrorDomain);
    EXPECT_FALSE(storedEffects()->userTitle());
}

TEST_F(TQSkillTest, ATargetLookUpThatFailsOnceIsTriedAgain) {
    giveTarget(Effects());
    // One failure only, so the second look-up succeeds and the caller does not hear of the first.
    service->faults().failNext(backend::errc::kInternal, "records.find");
    auto out = cast(16, target->objectId());
    EXPECT_TRUE(out.succeeded);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(storedEffects()->userTitle(), "大侠");
}

TEST_F(TQSkillTest, ACastBeforeTheClockHasATimeGivesAnEffectThatHasAlreadyEnded) {
    giveTarget(Effects());
    // A new run whose clock cannot reach the service: no server time yet.
    restartApp();
    // Set before the clock is asked for. Only the clock loses the service: the cast and the query
    // below still reach it.
    fnd::Settings::shared()->set("backend_base_url", "https://clock.invalid");
    auto noTime = YVTimeSystem::sharedInstance();
    runFor(1);
    ASSERT_FALSE(noTime->curDateStr());
    auto functions = TQShareFunction::defaultFunc();
    runUntil([&] { return !functions->isFetchingCardConfig(); });
    TQShareParam::shareInstance()->setCardConfigArray({card(16, 4, "大侠")});
    // The caster object belongs to the run before the restart, so cast() is no use here and the
    // card goes on the user this run has restored.
    auto me = TQCustomUser::current();
    ASSERT_TRUE(me);
    me->setCardNo(16);
    auto skill = TQSkill::initWithUserId(target->objectId());
    Outcome out;
    skill->useSkillWithBlock([&](bool ok, fnd::MaybeError error) { out = {true, ok, error}; });
    ASSERT_TRUE(runUntil([&] { return out.done; }));
    EXPECT_TRUE(out.succeeded) << (out.error ? out.error->localizedDescription() : "");
    auto query = backend::BackendQuery::userQuery();  // this run's client
    query.whereKeyEqualTo("objectId", fnd::Value(target->objectId())).includeKey("skillProperty");
    auto first = query.getFirstObject();
    auto found = std::dynamic_pointer_cast<backend::BackendUser>(first.value);
    ASSERT_TRUE(found) << (first.error ? first.error->localizedDescription() : "");
    auto after = TQCustomUser(found).skillProperty();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->userTitle(), "大侠");
    EXPECT_FALSE(after->userTitleEndDate());  // no end: never valid, on any device
    EXPECT_FALSE(after->getValidUserTitle());
    EXPECT_FALSE(me->skillCDDate());          // and no cool-down to wait for
    EXPECT_EQ(me->skillNum(), 2);
}

// Categories 1 to 4 have a text; the numbers just outside, 0 and 5, give none rather than an empty
// text.
TEST_F(TQSkillTest, RefusalTexts) {
    EXPECT_EQ(TQSkill::refusalTextForCategory(1), "对方没有被施放技能，无法清除");
    EXPECT_EQ(TQSkill::refusalTextForCategory(2), "对方已经有头饰啦");
    EXPECT_EQ(TQSkill::refusalTextForCategory(3), "对方已经有自动回复语音啦");
    EXPECT_EQ(TQSkill::refusalTextForCategory(4), "对方已经有称号啦");
    EXPECT_EQ(TQSkill::refusalTextForCategory(5), std::nullopt);
    EXPECT_EQ(TQSkill::refusalTextForCategory(0), std::nullopt);
}

}  // namespace

namespace {

// The counterpart to the failed target save: here the first save succeeds and the caster's does
// not, so the cast reports failure though the effect is in place and stays there.
TEST_F(TQSkillTest, FailedCasterSaveAfterAStoredEffectReportsNo) {
    giveTarget(Effects());
    // The caster's record carries a change the service refuses (a text over its size limit):
    // its save fails after the effect is stored, while the caster's session stays valid.
    TQCustomUser(caster).setNickname(std::string(200 * 1024, 'x'));
    auto out = cast(16, target->objectId());
    ASSERT_TRUE(out.done);
    EXPECT_FALSE(out.succeeded);
    EXPECT_TRUE(out.error);
    EXPECT_EQ(storedEffects()->userTitle(), "大侠");
    // Changed in memory only.
    EXPECT_EQ(TQCustomUser(caster).skillNum(), 2);
    // The use and the cool-down were put on the caster before its save, and the failure does not
    // undo them.
    EXPECT_TRUE(TQCustomUser(caster).skillCDDate());
}

}  // namespace
