#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/render/Renderer.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using chatroom::ChatRoomTest;

constexpr double kScale = 2;

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The share of a rectangle's pixels (given in screen points) that are dark: the received
// bubble's black text on its light bubble.
double darkShare(const ui::ImagePtr& shot, ui::Rect r) {
    int dark = 0, all = 0;
    for (int y = int(r.y() * kScale); y < int(r.maxY() * kScale); ++y)
        for (int x = int(r.x() * kScale); x < int(r.maxX() * kScale); ++x, ++all) {
            ui::Color c = shot->colorAt(x, y);
            if (c.r + c.g + c.b < 1.2) ++dark;
        }
    return all ? double(dark) / all : 0;
}

// A stranger's text of 21,000 characters makes a bubble tens of thousands of points high:
// wherever the chat is scrolled within it, every part of the bubble in sight shows text.
TEST_F(ChatRoomTest, EveryPartOfALongBubbleHasInk) {
    auto conv = conversation(fnd::Dictionary{{"type", fnd::Value(int64_t(0))}});
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000 - 600 * 1000;
    stored(conv, backend::TextMessage::messageWithText(repeated("一段很长很长的消息。", 2100)), "long", t, other.id());
    stored(conv, backend::TextMessage::messageWithText("短的"), "short", t + 1000, other.id());
    auto screen = open(conv);
    auto table = screen->messageTableView();
    ASSERT_TRUE(table);
    ASSERT_EQ(screen->messages().size(), 2u);
    table->setContentOffset(ui::Point{0, 0});
    window->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    auto text = cell->messageBubbleView()->displayTextView();
    ASSERT_TRUE(text);
    ui::Rect inTable = text->convertRectToView(text->bounds().inset(text->textContainerInset()), table);
    inTable.origin.y += table->contentOffset().y;  // in content coordinates
    ASSERT_GT(inTable.height(), 30000) << "the bubble is as long as its text";

    const std::string dir = std::getenv("CHATROOM_SHOTS") ? std::getenv("CHATROOM_SHOTS") : env.root();
    const double seen = table->bounds().inset(table->contentInset()).height();
    int shots = 0;
    for (double at : {0.0, 0.1, 0.37, 0.5, 0.81, 0.96, 1.0}) {
        const double y = std::clamp(inTable.y() + at * inTable.height() - seen / 2 - table->contentInset().top,
                                    -table->contentInset().top,
                                    table->contentSize().height + table->contentInset().bottom - table->bounds().height());
        table->setContentOffset(ui::Point{0, y});
        window->layoutIfNeeded();
        auto shot = ui::Renderer::renderScreen(kScale);
        ASSERT_TRUE(shot);
        shot->writePNG(dir + "/chat_long_text_" + std::to_string(++shots) + ".png");
        // The text's part in sight (between the bar and the input bar), in bands of 40 points:
        // each one inked.
        ui::Rect visible = table->convertRectToView(table->bounds().inset(table->contentInset()), nullptr);
        ui::Rect onScreen = text->convertRectToView(text->bounds().inset(text->textContainerInset()), nullptr);
        ui::Rect part = onScreen.intersection(visible);
        ASSERT_GT(part.height(), 40) << "offset " << y;
        int bands = 0;
        for (double top = part.y(); top + 40 <= part.maxY(); top += 40, ++bands)
            EXPECT_GT(darkShare(shot, ui::Rect(part.x(), top, part.width(), 40)), 0.02)
                << "offset " << y << ", band at " << top;
        EXPECT_GT(bands, 0);
    }
}

}  // namespace
