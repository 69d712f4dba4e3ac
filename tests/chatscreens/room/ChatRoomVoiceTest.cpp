#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/chat/room/CDChatRoomVC.h"
#include "app/chatkit/XHVoiceMediaInput.h"
#include "platform/backend/messaging/AudioMessage.h"
#include "platform/media/audio/input/AudioInput.h"
#include "platform/media/audio/input/SynthesizedSource.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using chatroom::ChatRoomTest;

// Held on "按住说话" for the given time and let go on the button: the clip is sent, and both
// chats show its length in whole seconds from what the messaging layer read off the file.
TEST_F(ChatRoomTest, AHeldVoiceClipShowsItsLengthOnBothSides) {
    media::AudioInput::shared()->setSource(media::SynthesizedSource::tone(300, 0.4));
    auto conv = conversation({{"type", fnd::Value(int64_t(0))}});
    auto screen = open(conv);
    auto bar = screen->messageInputView();
    ASSERT_TRUE(bar);
    bar->messageStyleButtonClicked(bar->voiceChangeButton());
    runFor(0.3);
    auto hold = bar->holdDownButton();
    ASSERT_TRUE(hold && !hold->isHidden());
    auto centre = hold->convertPointToView({hold->bounds().width() / 2, hold->bounds().height() / 2}, nullptr);

    struct Case {
        double held;
        std::vector<std::string> shown;  // the encoder may round a clip up past the half second
    } cases[] = {
        {2.5, {"2", "3"}},
        {4.2, {"4"}},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        auto touch = ui::TouchSimulator::touchDown(window, centre);
        ASSERT_TRUE(runUntil([&] { return screen->voiceMediaInput()->state() == XHVoiceMediaInput::State::Recording; }, 2));
        runFor(c.held);
        ui::TouchSimulator::touchUp(window, touch);
        settle(screen, 1);
        ++sent;

        ASSERT_EQ(screen->messages().size(), sent) << c.held;
        auto mine = screen->messages().back();
        EXPECT_EQ(mine->messageMediaType(), XHMessageMediaTypeVoice);
        bool shownRight = std::find(c.shown.begin(), c.shown.end(), mine->voiceDuration()) != c.shown.end();
        EXPECT_TRUE(shownRight) << c.held << " s shows as " << mine->voiceDuration() << "''";
        auto stored = mine->orginMessage();
        ASSERT_TRUE(stored);
        EXPECT_NEAR(stored->duration(), c.held, 0.2);

        ASSERT_EQ(inbox->received.size(), sent);
        auto got = std::dynamic_pointer_cast<backend::AudioMessage>(inbox->received.back());
        ASSERT_TRUE(got);
        EXPECT_NEAR(got->duration(), c.held, 0.2) << "the partner gets the same length";
        EXPECT_EQ(got->format(), "aac");
    }
}

}  // namespace
