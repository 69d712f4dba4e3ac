#include <gtest/gtest.h>

#include <cmath>

#include "tests/chatkit/ChatKitFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using chatkittest::ChatKitTest;
using XHBubblePaddingTest = ChatKitTest;

std::string repeatedTo(const std::string& piece, size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
}

// A bubble keeps the same room under its text at any length, on either side: its last line
// is as far from its bottom edge in a message of a few words as in one of 3,000 characters
// (the text's lines are laid out at the width the bubble was measured for).
TEST_F(XHBubblePaddingTest, TheRoomUnderTheTextIsTheSameAtAnyLength) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"two characters", "你好"},
        {"two lines", "这是一条很长很长的消息，这是一条很长很长的消息，"},
        {"3,000 characters of Chinese", repeatedTo("这是一条很长很长的消息，", 9000)},
        {"3,000 characters of mixed text", repeatedTo("Let's meet at 7pm near the lake, ok? 好的明天见 ", 3000)},
    };
    for (int64_t side : {XHBubbleMessageTypeSending, XHBubbleMessageTypeReceiving}) {
        double expected = -1;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (side == XHBubbleMessageTypeSending ? ", own" : ", received"));
            auto cell = cellFor(text(c.text, side), false);
            auto bubble = cell->messageBubbleView();
            const auto ink = uitest::inkOf(bubble->displayTextView(), *bubble, 1);
            ASSERT_GT(ink.change.pixels, 0);
            const double under = bubble->bubbleFrame().maxY() - ink.change.bounds.maxY();
            if (expected < 0) expected = under;
            EXPECT_NEAR(under, expected, 2) << "the bubble's room under its last line";
            EXPECT_GE(ink.change.bounds.minX(), bubble->bubbleFrame().minX());
            EXPECT_LE(ink.change.bounds.maxX(), bubble->bubbleFrame().maxX());
        }
    }
}

}  // namespace
