// A message past the service's per-target cap on chat messages is not sent: the room shows it
// as failed, and the partner never gets it.
#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using chatroom::ChatRoomTest;

class ChatRoomCapTest : public ChatRoomTest {
protected:
    void SetUp() override {
        fnd::Settings::shared()->set("chat_per_sender_per_target_per_minute", "2");
        ChatRoomTest::SetUp();
    }
};

TEST_F(ChatRoomCapTest, AMessagePastTheCapShowsAsNotSent) {
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}, {"special", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    for (const char* text : {"一", "二", "三"}) {
        screen->didSendText(text, "me", fnd::Date{});
        settle(screen, 1);
    }
    ASSERT_EQ(screen->messages().size(), 3u);
    EXPECT_NE(screen->messages()[0]->status(), XHMessageSendStatusFailed);
    EXPECT_NE(screen->messages()[1]->status(), XHMessageSendStatusFailed);
    EXPECT_EQ(screen->messages()[2]->status(), XHMessageSendStatusFailed);
    EXPECT_EQ(inbox->received.size(), 2u);
}

}  // namespace
