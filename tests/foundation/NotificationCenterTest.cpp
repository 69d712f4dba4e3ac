/*
 * Checks the order of delivery, the filter by sender and removal while a post is under way, all on
 * the default notification center. Observers belong to an owner, given here as the address of a
 * local int, and can be removed one by one through a token or all at once through the owner.
 */
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct Sender : fnd::Object {};

using NotificationCenterTest = testenv::Test;

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderAndFiltersBySender) {
    auto center = fnd::NotificationCenter::defaultCenter();
    auto a = std::make_shared<Sender>();
    auto b = std::make_shared<Sender>();
    std::vector<std::string> seen;
    int owner1 = 0, owner2 = 0;
    center->addObserver(&owner1, "N", [&](const fnd::Notification& n) { seen.push_back("first:" + n.userInfo["k"].asString()); });
    // The last argument limits this observer to posts whose sender is a, so the post from b passes
    // it by.
    center->addObserver(&owner2, "N", [&](const fnd::Notification&) { seen.push_back("only a"); }, a.get());
    center->addObserver(&owner2, "Other", [&](const fnd::Notification&) { seen.push_back("other"); });

    center->post("N", fnd::Value(b), fnd::Dictionary{{"k", "b"}});
    center->post("N", fnd::Value(a), fnd::Dictionary{{"k", "a"}});
    EXPECT_EQ(seen, (std::vector<std::string>{"first:b", "first:a", "only a"}));
}

TEST_F(NotificationCenterTest, RemovingDuringAPostIsSafeAndTakesEffectAtOnce) {
    auto center = fnd::NotificationCenter::defaultCenter();
    int owner1 = 0, owner2 = 0;
    int secondCalls = 0;
    // Declared ahead of the handler, which captures it by reference; it is filled by the time the
    // first post runs.
    fnd::NotificationCenter::TokenPtr self;
    self = center->addObserver(&owner1, "N", [&](const fnd::Notification&) {
        center->removeObserver(self);
        // The second observer is still waiting for its turn in this same post. Its count staying 0
        // shows that removal also reaches into a running delivery.
        center->removeObserver(&owner2);
    });
    center->addObserver(&owner2, "N", [&](const fnd::Notification&) { ++secondCalls; });
    center->post("N");
    // The second post would reveal an observer that was only skipped once.
    center->post("N");
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(center->observerCount("N"), 0u);
}

}  // namespace
