/*
 * Runs pushes, device installations, injected faults, the server's clock, online parameters and
 * cloud functions through the client SDK against the fixture's backend. A push is addressed by a
 * query over installations, not to a user, so the push tests first tie a device to Bob. Blocking
 * calls return their result and error directly. Background calls answer through callbacks that
 * write to captured locals, and the test waits on those locals before it checks anything.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlSession.h"
#include "tests/backend/BackendFixture.h"

namespace backendtest {
namespace {

using backend::BackendObject;
using backend::BackendQuery;
using backend::PushInstallation;

// Alice's device saves no installation here. The push test needs only Bob's as a target, and the
// ownership test relies on Alice's own list being empty.
class PushTest : public TwoUserTest {
protected:
    void SetUp() override {
        TwoUserTest::SetUp();
        // Bob's device registers its installation with him as owner.
        auto installation = PushInstallation::currentInstallation(b);
        // Each byte becomes two lowercase hex digits with its leading zero kept, so 0xab, 0x01
        // reads back as "ab01".
        installation->setDeviceTokenFromData({0xab, 0x01});
        installation->set("owner", bob);
        // A fatal failure in SetUp keeps the test body from running, so no push test starts
        // without Bob's owned installation.
        ASSERT_TRUE(installation->save().ok());
    }
};

TEST_F(PushTest, PushRaisesTheBadgeLogsTheRowAndReachesTheRunningDevice) {
    fnd::Dictionary received;
    b->setRemoteNotificationHandler([&](const fnd::Dictionary& payload) {
        EXPECT_TRUE(fnd::RunLoop::main().isMainThread());
        received = payload;
    });
    auto target = BackendQuery::installationQuery(a);
    target.whereKeyEqualTo("owner", bob);
    // "Increment" asks for the installation's own count to be raised. No badge was set on it
    // before, so the device receives the number 1, not the word.
    fnd::Dictionary data{{"alert", "alice赞了你的动态"}, {"badge", "Increment"}, {"sound", "cheering.caf"},
                         {"activityId", "abc"}, {"notificationType", 0}};
    bool sent = false;
    backend::PushSender::sendPushDataToQueryInBackground(target, data, [&](bool ok, fnd::MaybeError) { sent = ok; });
    // The sender's answer and the device's delivery are separate events, and neither is assumed to
    // come first. Waiting for one alone could leave the payload empty, or the send unconfirmed,
    // when the checks start.
    waitFor([&] { return sent && !received.empty(); });
    // The device gets the platform's form: alert, badge (the raised count) and sound under
    // "aps", the sender's own keys beside it.
    ASSERT_TRUE(received["aps"].isDictionary());
    auto aps = received["aps"].asDictionary();
    EXPECT_EQ(aps["alert"].asString(), "alice赞了你的动态");
    EXPECT_EQ(aps["badge"].asInt(), 1);
    EXPECT_EQ(aps["sound"].asString(), "cheering.caf");
    EXPECT_EQ(received["activityId"].asString(), "abc");
    EXPECT_EQ(received["notificationType"].asInt(), 0);
    EXPECT_FALSE(received.find("alert")) << "the alert travels only inside aps";
    EXPECT_FALSE(received.find("badge"));

    auto installation = PushInstallation::currentInstallation(b);
    // The count was raised by the service, not through this object, so it is fetched again before
    // the badge is read.
    ASSERT_TRUE(installation->refresh().ok());
    EXPECT_EQ(installation->badge(), 1);
    EXPECT_EQ(installation->deviceToken(), "ab01");

    // The log row: Bob finds it by his id as a pattern; Alice cannot see it.
    auto log = BackendQuery("_Notification", b);
    log.whereKeyMatchesRegex("where", bob->objectId());
    log.setLimit(10);
    auto rows = log.findObjects();
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value.size(), 1u);
    EXPECT_EQ(rows.value[0]->getDictionary("data")["sound"].asString(), "cheering.caf");
    EXPECT_TRUE(rows.value[0]->createdAt());
    auto theirs = BackendQuery("_Notification", a);
    theirs.whereKeyMatchesRegex("where", bob->objectId());
    EXPECT_TRUE(theirs.findObjects().value.empty());
    // Nor delete it; Bob can.
    auto row = BackendObject::withoutData("_Notification", rows.value[0]->objectId(), a);
    EXPECT_EQ(row->deleteObject().error->code, backend::errc::kOperationForbidden);
    // These rows came from Bob's query, so the delete runs with his client.
    EXPECT_TRUE(BackendObject::deleteAll(rows.value).ok());
    EXPECT_EQ(BackendQuery("_Notification", b).countObjects().value, 0);
}

TEST_F(PushTest, InstallationsBelongToTheirDevice) {
    auto theirs = BackendQuery::installationQuery(a).findObjects();
    ASSERT_TRUE(theirs.ok());
    EXPECT_TRUE(theirs.value.empty());  // a device sees only its own installation
    auto mine = BackendQuery::installationQuery(b).findObjects();
    ASSERT_EQ(mine.value.size(), 1u);
    // The same installation id is found again by a device that lost its record id.
    auto again = device("b");
    auto copy = PushInstallation::currentInstallation(again);
    EXPECT_EQ(copy->objectId(), mine.value[0]->objectId());
    // Saving through the second client must update the existing record. A second row for the same
    // installation would make the count below 2.
    copy->setBadge(5);
    ASSERT_TRUE(copy->save().ok());
    EXPECT_EQ(BackendQuery::installationQuery(b).findObjects().value.size(), 1u);
}

class ServiceTest : public BackendTest {};

TEST_F(ServiceTest, FaultInjection) {
    auto a = device("a");
    auto alice = signUp(a, "alice");
    auto faults = &service()->faults();
    // The next call of a kind fails with the chosen code; other kinds pass.
    faults->failNext(backend::errc::kInternal, "records.save");
    EXPECT_TRUE(BackendQuery("TQActivity", a).findObjects().ok());
    auto record = BackendObject::create("TQActivity", a);
    record->set("n", 1);
    record->set("creator", alice);
    auto failed = record->save();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, backend::errc::kInternal);
    // A failed save must not mark the fields as stored, or the second save would have nothing to
    // send and the read back of n would not give 1.
    EXPECT_TRUE(record->isDirty());
    EXPECT_TRUE(record->save().ok());  // only once; the changes were kept for the retry
    EXPECT_EQ(BackendQuery("TQActivity", a).getObjectWithId(record->objectId()).value->getInt("n"), 1);

    // Unreachable: the URL-loading domain, for the SDK and for file URLs.
    faults->setUnreachable(true);
    auto unreachable = BackendQuery("TQActivity", a).findObjects();
    ASSERT_TRUE(unreachable.error);
    EXPECT_EQ(unreachable.error->domain, fnd::kUrlErrorDomain);
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(fnd::UrlRequest{"GET", "https://backend.local/", {}, {}, 5});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, fnd::kUrlErrorDomain);
    faults->setUnreachable(false);

    // Latency holds a background answer back by that much clock time.
    faults->setLatency(2);
    bool done = false;
    double start = fnd::Clock::shared().now();
    double answeredAt = 0;
    BackendQuery("TQActivity", a).findObjectsInBackground([&](backend::ObjectList, fnd::MaybeError) {
        done = true;
        // The time is taken inside the callback because waitFor may return later. With a start of
        // 100, the test is still waiting at 101 and the answer may come at 102 or after.
        answeredAt = fnd::Clock::shared().now();
    });
    runFor(1);
    EXPECT_FALSE(done);
    waitFor([&] { return done; });
    EXPECT_GE(answeredAt - start, 2);
    faults->clear();
}

TEST_F(ServiceTest, ServerClockReadsTheDateHeader) {
    // The result is dropped: the call is made to have the backend in place before a plain URL
    // request that passes no client.
    service();
    auto [response, error] = fnd::UrlSession::shared()->sendBlocking(fnd::UrlRequest{"GET", "https://backend.local", {}, {}, 5});
    ASSERT_FALSE(error);
    ASSERT_TRUE(response);
    // The expected date is fixed, so the header has to follow the test's clock and not the
    // machine's. A missing header becomes an empty string and fails the comparison.
    EXPECT_EQ(response->header("Date").value_or(""), "Sun, 13 Dec 2015 08:00:00 GMT");
}

// The inner scope lets go of the first client, so the second device "a" stands for a later run
// that has only what was stored.
TEST_F(ServiceTest, OnlineParametersLastAcrossRunsAFailedFetchKeepsThem) {
    {
        auto a = device("a");
        EXPECT_TRUE(backend::OnlineParameters::parameterForKey("CDOfCard1", a).isNull());
        bool done = false;
        backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary params, fnd::MaybeError e) {
            EXPECT_FALSE(e);
            EXPECT_EQ(params["ReviewSwitch"].asInt(), 1);
            done = true;
        }, a);
        waitFor([&] { return done; });
        EXPECT_EQ(backend::OnlineParameters::parameterForKey("CDOfCard1", a).asInt(), 600);
    }
    auto again = device("a");
    EXPECT_EQ(backend::OnlineParameters::parameterForKey("SkillNumberOfCard1", again).asInt(), 3);
    // The service now holds 30 while the device stored 600. Reading 600 after the failed fetch
    // shows that it neither cleared the stored values nor took the new one.
    service()->setParameter("CDOfCard1", 30);
    service()->faults().failNext(backend::errc::kInternal, "params");
    bool failed = false;
    backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError e) { failed = e.has_value(); }, again);
    waitFor([&] { return failed; });
    EXPECT_EQ(backend::OnlineParameters::parameterForKey("CDOfCard1", again).asInt(), 600);
}

TEST_F(ServiceTest, FunctionsByName) {
    auto a = device("a");
    auto missing = backend::CloudFunction::call("conv_sign", {}, a);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, backend::errc::kScriptFailed);
    EXPECT_NE(missing.error->description.find("conv_sign"), std::string::npos);
    service()->installFunction("echo", [](const backend::Json& params, const backend::Context&) {
        // The function's value travels under "result" and the SDK unwraps it, so callers read
        // "nonce" directly from what they get back.
        return backend::Answer::success(backend::Json{{"result", params}});
    });
    auto echoed = backend::CloudFunction::call("echo", {{"nonce", "n1"}}, a);
    ASSERT_TRUE(echoed.ok());
    EXPECT_EQ(echoed.value["nonce"].asString(), "n1");
    bool done = false;
    backend::CloudFunction::callInBackground("echo", {{"x", 1}}, [&](fnd::Value v, fnd::MaybeError e) {
        EXPECT_FALSE(e);
        EXPECT_EQ(v["x"].asInt(), 1);
        done = true;
    }, a);
    waitFor([&] { return done; });
}

}  // namespace
}  // namespace backendtest
