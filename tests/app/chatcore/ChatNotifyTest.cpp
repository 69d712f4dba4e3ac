/*
 * Checks that CDNotify posts its four kinds of notification on the default centre, and that
 * message and conversation observers are removed separately. The address of a local int serves as
 * the observer's identity, under which several callbacks are registered at once.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/service/chat/CDNotify.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ChatNotifyTest : public testenv::Test {};

TEST_F(ChatNotifyTest, NamesArePostedSynchronouslyOnTheDefaultCentre) {
    auto notify = CDNotify::sharedInstance();
    EXPECT_EQ(notify->center(), fnd::NotificationCenter::defaultCenter());
    std::vector<std::string> heard;
    int owner = 0;
    // Writes each notification as name, bar, object, so one comparison covers names, payloads and
    // order.
    auto record = [&](const fnd::Notification& n) { heard.push_back(n.name + "|" + n.object.asString()); };
    notify->addMsgReceiveObserver(&owner, record);
    notify->addMsgDeliveredObserver(&owner, record);
    notify->addMsgObserver(&owner, record);
    notify->addConvObserver(&owner, record);

    notify->postMsgReceiveNotify("a");
    notify->postMsgDeliveredNotify("b");
    notify->postMsgNotify("c");
    notify->postConvNotify();
    // Nothing is pumped between the posts and this check, so it holds only if observers run inside
    // the post call. The names must match to the character, and the conversation entry ends at the
    // bar because that post carries no object.
    EXPECT_EQ(heard, (std::vector<std::string>{"NOTIFICATION_MESSAGE_RECEIVE|a", "NOTIFICATION_MESSAGE_DELEVERED|b",
                                               "NOTIFICATION_MESSAGE_UPDATED|c", "NOTIFICATION _CONV_UPDATED|"}));
}

TEST_F(ChatNotifyTest, RemovingMessageObserversKeepsTheConversationObserver) {
    auto notify = CDNotify::sharedInstance();
    int owner = 0, messages = 0, convs = 0;
    notify->addMsgReceiveObserver(&owner, [&](const fnd::Notification&) { ++messages; });
    notify->addMsgDeliveredObserver(&owner, [&](const fnd::Notification&) { ++messages; });
    notify->addMsgObserver(&owner, [&](const fnd::Notification&) { ++messages; });
    notify->addConvObserver(&owner, [&](const fnd::Notification&) { ++convs; });

    // One call drops all three message registrations of this owner.
    notify->removeMsgObserver(&owner);
    notify->postMsgReceiveNotify({});
    notify->postMsgDeliveredNotify({});
    notify->postMsgNotify({});
    notify->postConvNotify();
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(convs, 1);

    notify->removeConvObserver(&owner);
    notify->postConvNotify();
    EXPECT_EQ(convs, 1);
}

}  // namespace
