/*
 * Checks how conversations are found or created, updated, fetched by id, cached and described,
 * with the account `me` talking to a partner `other` through a test messaging service. Calls on
 * `im` and CDCache answer through callbacks, so a test sets a flag in the callback and waits for
 * it with runUntil; calls that need no server are checked right after they return. Failures are
 * injected with failNext, which names the request to fail. Conversations are compared by id or by
 * pointer, the latter showing that one client keeps one object per conversation.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/service/chat/CDCache.h"
#include "app/service/chat/ConversationCustom.h"
#include "app/service/chat/ImageIcon.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/ui/alert/AlertView.h"
#include "tests/app/chatcore/ChatCoreFixture.h"

namespace {

using chatcore::ChatCoreTest;

// A conversation made beforehand by the partner, then a find-or-create by me.
struct FindCase {
    const char* name;
    fnd::Dictionary existingAttrs;
    // When set, a third account both creates the existing conversation and belongs to it.
    bool withThirdMember;
    fnd::Dictionary askedAttrs;
    // Expected outcome: true if the existing conversation is answered, false if a new one has to
    // be created.
    bool takesExisting;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FindCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindOrCreateTest : public ChatCoreTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindOrCreateTest, MatchesExactly) {
    const FindCase& c = GetParam();
    std::vector<std::string> members{other.id(), me->objectId()};
    Peer third;
    if (c.withThirdMember) {
        third = makePeer("third");
        members.push_back(third.id());
    }
    auto existing = c.withThirdMember ? plantedBy(third, members, c.existingAttrs) : createBy(other, members, c.existingAttrs);
    ASSERT_TRUE(existing);

    auto found = findOrCreate(other.id(), c.askedAttrs);
    ASSERT_TRUE(found.conv) << (found.error ? found.error->description : "");
    // One comparison serves both outcomes: the ids must be equal exactly when the case expects the
    // existing conversation.
    EXPECT_EQ(found.conv->conversationId() == existing->conversationId(), c.takesExisting);
    if (!c.takesExisting) {
        // The partner's conversation lists him first, the created one lists me first, so the order
        // also shows which side made it.
        EXPECT_EQ(found.conv->members(), (std::vector<std::string>{me->objectId(), other.id()}));
        EXPECT_TRUE(found.conv->attributes()["isNew"].asBool());
        // A second call finds the one just created.
        auto again = findOrCreate(other.id(), c.askedAttrs);
        ASSERT_TRUE(again.conv);
        EXPECT_EQ(again.conv->conversationId(), found.conv->conversationId());
    }
}

fnd::Dictionary attrs(int64_t type, int64_t special, std::optional<std::string> specialConvId = std::nullopt) {
    fnd::Dictionary d{{"type", type}, {"special", special}};
    // The id is stored as a one-element array, not as a bare string, and the key is left out
    // altogether when no id is given.
    if (specialConvId) d.set("specialConvId", fnd::Array{fnd::Value(*specialConvId)});
    return d;
}

// Type, special and the exact pair of members must agree. specialConvId counts only when special
// is 1: "act1" against "act2" creates a new conversation with special 1, but takes the existing
// one with special 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindOrCreateTest,
    ::testing::Values(FindCase{"plain match", attrs(0, 0), false, attrs(0, 0), true},
                      FindCase{"shapeshifted, same activity", attrs(0, 1, "act1"), false, attrs(0, 1, "act1"), true},
                      FindCase{"shapeshifted, other activity", attrs(0, 1, "act1"), false, attrs(0, 1, "act2"), false},
                      FindCase{"plain ignores specialConvId", attrs(0, 0, "act1"), false, attrs(0, 0, "act2"), true},
                      FindCase{"plain does not take shapeshifted", attrs(0, 1, "act1"), false, attrs(0, 0), false},
                      FindCase{"third member is not taken", attrs(0, 0), true, attrs(0, 0), false}),
    [](const ::testing::TestParamInfo<FindCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "plain match" becomes
        // "plain_match". Case names must still differ after this replacement.
        std::string name = info.param.name;
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(ChatCoreTest, CreationAlwaysMarksNewAndNamesOnlyGroups) {
    // The caller's isNew of false is overridden with true, while unrelated keys such as aId pass
    // through unchanged.
    auto plain = findOrCreate(other.id(), fnd::Dictionary{{"type", 0}, {"isNew", false}, {"aId", "x1"}});
    ASSERT_TRUE(plain.conv);
    EXPECT_TRUE(plain.conv->attributes()["isNew"].asBool());
    EXPECT_EQ(plain.conv->attributes()["aId"].asString(), "x1");
    EXPECT_FALSE(plain.conv->name().has_value());

    auto none = findOrCreate(other.id(), std::nullopt);  // no dictionary: type 0, special 0
    ASSERT_TRUE(none.conv);
    EXPECT_TRUE(none.conv->attributes()["isNew"].asBool());

    bool done = false;
    im->createConvWithMembers({me->objectId(), other.id()}, fnd::Dictionary{{"type", 1}},
                              [&](backend::ImConversationPtr conv, fnd::MaybeError e) {
                                  // A failed ASSERT leaves only this lambda; done then stays
                                  // false, and the runUntil below fails the test as well.
                                  ASSERT_TRUE(conv) << (e ? e->description : "");
                                  // A type 1 conversation created without a name gets one from the
                                  // members' nicknames, joined by a comma in member order.
                                  EXPECT_EQ(conv->name().value_or(""), "me的昵称,other的昵称");
                                  EXPECT_TRUE(conv->attributes()["isNew"].asBool());
                                  done = true;
                              });
    ASSERT_TRUE(runUntil([&] { return done; }));
}

TEST_F(ChatCoreTest, AConversationCreatedWithoutTypeOrSpecialIsFoundAgain) {
    // The first-run welcome conversation is asked for with its own keys only.
    for (const std::optional<fnd::Dictionary>& asked :
         {std::optional<fnd::Dictionary>(fnd::Dictionary{{"aId", "welcome"}}), std::optional<fnd::Dictionary>()}) {
        // Each round needs a partner of its own: both rounds end up with type 0 and special 0, so
        // with a shared partner the second would find the conversation of the first.
        auto peer = makePeer(asked ? "greeter" : "plainpeer");
        auto created = findOrCreate(peer.id(), asked);
        ASSERT_TRUE(created.conv);
        auto stored = created.conv->attributes();
        // The defaults must really be stored as integers, because the later lookup matches on
        // them. Asking contains and isInt as well keeps a missing key from passing as zero.
        EXPECT_TRUE(stored.contains("type") && stored["type"].isInt() && stored["type"].asInt() == 0);
        EXPECT_TRUE(stored.contains("special") && stored["special"].isInt() && stored["special"].asInt() == 0);
        auto again = findOrCreate(peer.id(), asked);
        ASSERT_TRUE(again.conv);
        EXPECT_EQ(again.conv->conversationId(), created.conv->conversationId());
    }
    // Values that were given stay as given.
    auto special = findOrCreate(other.id(), attrs(0, 1, "act9"));
    ASSERT_TRUE(special.conv);
    EXPECT_EQ(special.conv->attributes()["special"].asInt(), 1);
}

// A partner who made more conversations than the messaging service answers for one query
// (1000): more than an account may make in a day, so his quota is raised for the test.
class ManyConversationsTest : public ChatCoreTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, so the raised quota is already in place when the fixture
        // prepares its service and accounts.
        fnd::Settings::shared()->set("chat_conversations_per_account", "2000");
        ChatCoreTest::SetUp();
    }
};

TEST_F(ManyConversationsTest, BeyondOneQuerysLimitAreAllFetched) {
    std::set<std::string> ids;
    // 1003 is three more than one query answers, so the fetch needs at least a second batch.
    for (int i = 0; i < 1003; ++i) {
        // Sent as plain requests from the partner's client, whose answer is there on return; no
        // callback has to be awaited for each of the 1003.
        auto answer = other.client->send(other.client->makeRequest(
            "messaging.createConversation",
            backend::Json{{"m", {other.id(), me->objectId()}}, {"attr", {{"type", 0}, {"n", i}}}}));
        ASSERT_TRUE(answer.ok()) << answer.message;
        ids.insert(answer.body["objectId"].get<std::string>());
    }
    // An id that belongs to no conversation is left out of the result without an error: 1004 ids
    // are asked for and 1003 conversations come back.
    ids.insert("not-a-conversation");
    std::vector<backend::ImConversationPtr> fetched;
    fnd::MaybeError error;
    bool done = false;
    im->fetchConvsWithConvids(ids, [&](std::vector<backend::ImConversationPtr> convs, fnd::MaybeError e) {
        fetched = std::move(convs);
        error = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 60));
    EXPECT_FALSE(error);
    std::set<std::string> got;
    for (const auto& conv : fetched) got.insert(conv->conversationId());
    // The set counts distinct ids and the vector counts entries; both at 1003 means nothing was
    // lost or delivered twice where the batches meet.
    EXPECT_EQ(got.size(), 1003u);
    EXPECT_EQ(fetched.size(), 1003u);

    // A batch that fails fails the whole fetch.
    service->faults().failNext(backend::errc::kInternal, "messaging.queryConversations");
    // Must be reset, or runUntil would return at once on the flag left by the first fetch.
    done = false;
    im->fetchConvsWithConvids(ids, [&](std::vector<backend::ImConversationPtr> convs, fnd::MaybeError e) {
        // Conversations from batches that succeeded are not handed over either: the callback gets
        // an error and an empty list.
        EXPECT_TRUE(convs.empty());
        error = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }, 60));
    EXPECT_TRUE(error);
}

// A failed lookup does not tell whether a conversation exists, so creating one at that point could
// leave two for the same pair. The error goes to the caller instead.
TEST_F(ChatCoreTest, FailedFindCreatesNothing) {
    service->faults().failNext(backend::errc::kInternal, "messaging.queryConversations");
    auto answer = findOrCreate(other.id(), attrs(0, 0));
    EXPECT_FALSE(answer.conv);
    ASSERT_TRUE(answer.error);
    // Nothing was created: the next find creates the first conversation.
    auto created = findOrCreate(other.id(), attrs(0, 0));
    ASSERT_TRUE(created.conv);
    auto again = findOrCreate(other.id(), attrs(0, 0));
    EXPECT_EQ(again.conv->conversationId(), created.conv->conversationId());
}

TEST_F(ChatCoreTest, UpdatesSendTheWholeAttributeDictionary) {
    auto conv = findOrCreate(other.id(), attrs(0, 0)).conv;
    ASSERT_TRUE(conv);

    // Waits for the callback and returns the conversation it was given, so the checks below can
    // compare pointers: an update answers the same object it was called with.
    auto update = [&](std::optional<std::string> name, std::optional<fnd::Dictionary> a) {
        backend::ImConversationPtr answered;
        bool done = false;
        im->updateConv(conv, name, a, [&](backend::ImConversationPtr c, fnd::MaybeError e) {
            EXPECT_FALSE(e) << (e ? e->description : "");
            answered = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return answered;
    };

    // An empty update changes nothing and answers the same conversation.
    fnd::Dictionary before = conv->attributes();
    EXPECT_EQ(update(std::nullopt, std::nullopt), conv);
    EXPECT_EQ(conv->attributes(), before);

    fnd::Dictionary changed = conv->attributes();
    changed.set("isNew", false);
    // Erasing a key tells replacing from merging: if the service merged the dictionaries,
    // "special" would still be there afterwards.
    changed.erase("special");
    EXPECT_EQ(update(std::nullopt, changed), conv);
    EXPECT_EQ(conv->attributes(), changed);  // replaced as a whole

    // The partner's view reads the same after a fetch.
    auto theirs = other.im->conversationForId(conv->conversationId());
    // The partner's client may hold no object for this id; the check is made only if it does.
    if (theirs) {
        bool done = false;
        // His object can still carry the old attributes, so it is refreshed from the service
        // before being read.
        theirs->fetchWithCallback([&](bool, fnd::MaybeError) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_FALSE(theirs->attributes()["isNew"].asBool());
    }
}

TEST_F(ChatCoreTest, FetchAndCacheByIds) {
    auto conv = findOrCreate(other.id(), attrs(0, 0)).conv;
    ASSERT_TRUE(conv);

    int calls = 0;
    im->fetchConvsWithConvids({}, [&](std::vector<backend::ImConversationPtr> convs, fnd::MaybeError e) {
        ++calls;
        EXPECT_TRUE(convs.empty());
        EXPECT_FALSE(e);
    });
    EXPECT_EQ(calls, 1);  // at once

    // Finding or creating a conversation does not put it in the lookup cache; it appears there
    // only after cacheConvsWithIds.
    EXPECT_FALSE(im->lookupConvById(conv->conversationId()));
    bool done = false;
    im->cacheConvsWithIds({conv->conversationId()}, [&](std::vector<backend::ImConversationPtr> convs, fnd::MaybeError e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(convs.size(), 1u);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(im->lookupConvById(conv->conversationId()), conv);

    im->cacheConvsWithIds({conv->conversationId()}, [&](std::vector<backend::ImConversationPtr> convs, fnd::MaybeError e) {
        ++calls;
        // An empty list here means that nothing had to be fetched, not that the id is unknown;
        // cached conversations are read through lookupConvById.
        EXPECT_TRUE(convs.empty());
        EXPECT_FALSE(e);
    });
    EXPECT_EQ(calls, 2);  // every id cached: at once, nothing fetched

    bool fetched = false;
    im->fecthConvWithId(conv->conversationId(), [&](backend::ImConversationPtr c, fnd::MaybeError e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(c, conv);
        fetched = true;
    });
    ASSERT_TRUE(runUntil([&] { return fetched; }));

    bool missing = false;
    // Asking for a single unknown id is an error, unlike the batch fetch, which just leaves
    // unknown ids out.
    im->fecthConvWithId("000000000000000000000000", [&](backend::ImConversationPtr c, fnd::MaybeError e) {
        EXPECT_FALSE(c);
        EXPECT_TRUE(e);
        missing = true;
    });
    ASSERT_TRUE(runUntil([&] { return missing; }));
}

TEST_F(ChatCoreTest, ClassLevelConversationCacheAlertsAndStillAnswers) {
    auto conv = findOrCreate(other.id(), attrs(0, 0)).conv;
    ASSERT_TRUE(conv);

    // The fault hits one request only, so the same call further down succeeds without any
    // clean-up.
    service->faults().failNext(backend::ImClient::kErrorConnectionLost, "messaging.queryConversations", "no chat");
    bool done = false;
    CDCache::cacheConvsWithIds({conv->conversationId()}, [&](std::vector<backend::ImConversationPtr> convs,
                                                             fnd::MaybeError e) {
        EXPECT_TRUE(convs.empty());
        ASSERT_TRUE(e);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    // The same text alertError shows for code 5. The alert comes in addition to the callback,
    // which still receives the error.
    EXPECT_EQ(alert->message(), "未能连接聊天服务");
    // A failed fetch leaves no entry behind, so the id is asked for again on the next call.
    EXPECT_FALSE(CDCache::lookupConvById(conv->conversationId()));

    done = false;
    CDCache::cacheConvsWithIds({conv->conversationId()}, [&](std::vector<backend::ImConversationPtr> convs,
                                                             fnd::MaybeError e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(convs.size(), 1u);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(CDCache::lookupConvById(conv->conversationId()), conv);
}

TEST_F(ChatCoreTest, CurrentConversationRefresh) {
    bool done = false;
    // No current conversation is set yet, so the error is delivered before the call returns and
    // done can be checked without waiting.
    CDCache::refreshCurConv([&](bool ok, fnd::MaybeError e) {
        EXPECT_FALSE(ok);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description, "current conv is nil");
        done = true;
    });
    EXPECT_TRUE(done);

    auto conv = findOrCreate(other.id(), attrs(0, 0)).conv;
    CDCache::setCurConv(conv);
    int posted = 0;
    // Registered after setCurConv, so the count covers the refresh alone.
    CDNotify::sharedInstance()->addConvObserver(this, [&](const fnd::Notification&) { ++posted; });
    done = false;
    CDCache::refreshCurConv([&](bool ok, fnd::MaybeError e) {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(e);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(CDCache::getCurConv(), conv);
    // The shared notifier outlives this test, while the observer writes to the local `posted` by
    // reference, so it has to be removed before the function ends.
    CDNotify::sharedInstance()->removeConvObserver(this);
}

TEST_F(ChatCoreTest, PartnerIsTheOtherMemberInEitherOrder) {
    auto mine = createBy(other, {me->objectId(), other.id()}, attrs(0, 0));
    auto theirs = createBy(other, {other.id(), me->objectId()}, attrs(0, 1, "a"));
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(ConversationCustom::otherId(*mine), other.id());
    EXPECT_EQ(ConversationCustom::otherId(*theirs), other.id());
    // The optional second argument says from whose side to look, with the current user as default.
    // An id that is not a member has no partner and yields an empty string.
    EXPECT_EQ(ConversationCustom::otherId(*mine, other.id()), me->objectId());
    EXPECT_EQ(ConversationCustom::otherId(*mine, "stranger"), "");

    EXPECT_EQ(ConversationCustom::type(*mine), 0);
    EXPECT_EQ(ConversationCustom::displayName(*mine), "other的昵称");
    // With type 0, name and title are both the partner's nickname, with no member count added.
    EXPECT_EQ(ConversationCustom::title(*mine), "other的昵称");
}

TEST_F(ChatCoreTest, GroupTitleCountsMembersAndIconFollowsTheId) {
    Peer third = makePeer("third");
    auto group = createBy(other, {other.id(), me->objectId(), third.id()}, fnd::Dictionary{{"type", 1}}, "abc");
    ASSERT_TRUE(group);
    EXPECT_EQ(ConversationCustom::type(*group), 1);
    EXPECT_EQ(ConversationCustom::otherId(*group), "");  // not two members
    EXPECT_EQ(ConversationCustom::displayName(*group), "abc");
    // A group title is the name followed by the number of members in brackets: "abc" with three
    // members gives "abc(3)".
    EXPECT_EQ(ConversationCustom::title(*group), "abc(3)");

    auto icon = ConversationCustom::icon(*group);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (ui::Size{50, 50}));
    // The background colour depends on the conversation id alone, so renaming a group does not
    // change it.
    auto expected = ImageIcon::colorWithString(group->conversationId());
    auto corner = icon->colorAt(6, 94);  // inside the square, away from the letter
    EXPECT_NEAR(corner.r, expected.r, 0.02);
    EXPECT_NEAR(corner.g, expected.g, 0.02);
    EXPECT_NEAR(corner.b, expected.b, 0.02);

    auto unnamed = createBy(other, {other.id(), me->objectId()}, attrs(0, 0));
    auto plain = ConversationCustom::icon(*unnamed);
    // The icon's letter comes from the conversation's own name, not from its display name: this
    // one would display the partner's nickname, yet its icon carries no letter.
    auto plainExpected = ImageIcon::imageWithColor(ImageIcon::colorWithString(unnamed->conversationId()), "");
    EXPECT_EQ(plain->pngData(), plainExpected->pngData());
    EXPECT_EQ(ConversationCustom::firstLetterUppercased("abc"), "A");
    // The first letter is a whole character, not a byte: "é" and "中" each take several bytes in
    // UTF-8. Upper case reaches beyond ASCII, and a character without case stays as it is.
    EXPECT_EQ(ConversationCustom::firstLetterUppercased("éa"), "É");
    EXPECT_EQ(ConversationCustom::firstLetterUppercased("中文"), "中");
    EXPECT_EQ(ConversationCustom::firstLetterUppercased(""), "");
}

TEST_F(ChatCoreTest, UpdatingNoConversationAnswersAnError) {
    bool done = false;
    // A null conversation is answered through the callback with kObjectNotFound, even though a
    // name and attributes were supplied.
    im->updateConv(nullptr, std::string("名字"), fnd::Dictionary{{"isNew", false}},
                   [&](backend::ImConversationPtr conv, fnd::MaybeError e) {
                       EXPECT_FALSE(conv);
                       ASSERT_TRUE(e);
                       EXPECT_EQ(e->code, backend::errc::kObjectNotFound);
                       done = true;
                   });
    EXPECT_TRUE(done);  // at once, nothing sent
}

}  // namespace
