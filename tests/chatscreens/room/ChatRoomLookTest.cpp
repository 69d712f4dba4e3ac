#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/chatkit/XHMessageBubbleView.h"
#include "app/chatkit/XHMessageTableViewCell.h"
#include "platform/backend/messaging/TextMessage.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatscreens/room/ChatRoomFixture.h"

namespace {

using chatroom::ChatRoomTest;

constexpr double kScale = 2;

double distance(ui::Color a, ui::Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class ChatRoomLookTest : public ChatRoomTest {
protected:
    // A one-to-one chat that was not started from an activity.
    fnd::Dictionary plainChat() { return fnd::Dictionary{{"type", fnd::Value(int64_t(0))}, {"special", fnd::Value(int64_t(0))}}; }

    std::shared_ptr<XHMessageTableViewCell> cellAt(const std::shared_ptr<TQChatFromListViewController>& screen, long row) {
        auto table = screen->messageTableView();
        return table ? std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}))
                     : nullptr;
    }

    ui::ImagePtr paint(const char* file) {
        window->layoutIfNeeded();
        runFor(1);
        auto image = ui::Renderer::renderScreen(kScale);
        if (!image) return nullptr;
        std::string dir = std::getenv("CHATROOM_SHOTS") ? std::getenv("CHATROOM_SHOTS") : env.root();
        EXPECT_TRUE(image->writePNG(dir + "/" + file));
        return image;
    }

    // The share of the pixels of a row of the screen, between two x, in a colour.
    static double inked(const ui::ImagePtr& image, double y, double x0, double x1, ui::Color want) {
        int hits = 0, all = 0;
        for (int x = static_cast<int>(std::ceil(x0 * kScale)); x < static_cast<int>(x1 * kScale); ++x, ++all)
            if (distance(image->colorAt(x, static_cast<int>(y * kScale)), want) < 0.3) ++hits;
        return all ? double(hits) / all : 0.0;
    }
};

// In one's own (coloured) bubble a link is drawn in the bubble's text colour with a line under
// it; a received bubble keeps the link blue without a line.
TEST_F(ChatRoomLookTest, OwnBubbleLinksTakeTheTextColourUnderlined) {
    const std::string link = "http://t.cn/abc";  // one line
    auto conv = conversation(plainChat());
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000 - 600 * 1000;
    stored(conv, backend::TextMessage::messageWithText(link), "r1", t, other.id());
    stored(conv, backend::TextMessage::messageWithText(link), "o1", t + 1000, me->objectId());
    auto screen = open(conv);
    ASSERT_EQ(screen->messages().size(), 2u);

    auto received = cellAt(screen, 0), own = cellAt(screen, 1);
    ASSERT_TRUE(received && own);
    auto receivedText = received->messageBubbleView()->displayTextView();
    auto ownText = own->messageBubbleView()->displayTextView();
    ASSERT_TRUE(receivedText && ownText);
    auto ownLink = ownText->attributedText().attributesAt(1);
    ASSERT_TRUE(ownLink.link && ownLink.color);
    EXPECT_LT(distance(*ownLink.color, ui::Color::whiteColor()), 0.01);
    EXPECT_EQ(ownLink.underline, true);
    auto receivedLink = receivedText->attributedText().attributesAt(1);
    ASSERT_TRUE(receivedLink.link && receivedLink.color);
    EXPECT_LT(distance(*receivedLink.color, ui::Color{0.185, 0.583, 1.0, 1.0}), 0.01);
    EXPECT_FALSE(receivedLink.underline.value_or(false));

    auto image = paint("chat_own_link.png");
    ASSERT_TRUE(image);
    // Under the glyphs of the own link, a row of the text colour runs the text's width.
    auto rowsOfLine = [&](const std::shared_ptr<kinds::RichTextView>& text, ui::Color colour) {
        ui::Rect inset = text->bounds().inset(text->textContainerInset());
        ui::Rect onScreen = text->convertRectToView(inset, nullptr);
        double textWidth = kinds::RichTextView::sizeForAttributedString(text->effectiveText(), 0).width;
        int rows = 0;
        for (double y = onScreen.y() + onScreen.height() / 2; y < onScreen.maxY() + 2; y += 1 / kScale)
            if (inked(image, y, onScreen.x() + 2, onScreen.x() + textWidth - 2, colour) > 0.85) ++rows;
        return rows;
    };
    EXPECT_GT(rowsOfLine(ownText, ui::Color::whiteColor()), 0);
    EXPECT_EQ(rowsOfLine(receivedText, ui::Color{0.185, 0.583, 1.0, 1.0}), 0);
}

// A chat not opened from an activity shows no band of its own colour under the bar: the room
// kept for the older messages' spinner is the chat's background.
TEST_F(ChatRoomLookTest, NoBandWithoutAnActivityHeader) {
    auto screen = open(conversation(plainChat()));
    EXPECT_FALSE(screen->sourceImageView());
    auto image = paint("chat_without_activity.png");
    ASSERT_TRUE(image);
    auto header = screen->headerContainerView();
    ui::Rect band = header->convertRectToView(header->bounds(), nullptr);
    ASSERT_GT(band.height(), 0);
    const ui::Color background = XHMessageTableViewController::chatBackgroundColor();
    for (double y : {band.y() + 4, band.midY(), band.maxY() - 4})
        EXPECT_GT(inked(image, y, 10, 120, background), 0.99) << "y " << y;

    // Opened from an activity, the header shows the activity's picture and label on it.
    root->dismissViewControllerAnimated(false);
    runFor(1);
    fnd::Dictionary attrs = plainChat();
    attrs.set("aId", fnd::Value("act1"));
    attrs.set("aImage", fnd::Value("theme_dynamic_2.jpg"));
    attrs.set("aContent", fnd::Value("今晚的月亮"));
    auto withActivity = open(conversation(attrs));
    ASSERT_TRUE(withActivity->sourceImageView());
    EXPECT_TRUE(withActivity->sourceImageView()->superview() == withActivity->headerContainerView());
    paint("chat_with_activity.png");
}

// A drag leaves the chat at a half point or less: the bubbles still paint as one piece, with no
// lighter line where the parts of their picture meet.
TEST_F(ChatRoomLookTest, DraggedBubblesShowNoSeams) {
    auto conv = conversation(plainChat());
    const int64_t t = static_cast<int64_t>(fnd::Clock::shared().now()) * 1000 - 600 * 1000;
    for (int i = 0; i < 10; ++i)
        stored(conv, backend::TextMessage::messageWithText("第" + std::to_string(i) + "条"), "o" + std::to_string(i),
               t + i * 1000, me->objectId());
    auto screen = open(conv);
    auto table = screen->messageTableView();
    ASSERT_TRUE(table);
    ASSERT_TRUE(ui::TouchSimulator::drag(window, {{160, 200}, {160, 260.3}, {160, 297.3}}, 0.5));
    settle(screen, 2);
    const double pixels = table->contentOffset().y * kScale;
    ASSERT_GT(std::abs(pixels - std::round(pixels)), 0.01) << "the drag left the table on a whole pixel";

    auto image = paint("chat_dragged.png");
    ASSERT_TRUE(image);
    ui::Rect visible = table->convertRectToView(table->bounds(), nullptr);
    int checked = 0;
    for (long row = 0; row < 10; ++row) {
        auto cell = cellAt(screen, row);
        if (!cell || !cell->window()) continue;
        auto bubble = cell->messageBubbleView()->bubbleImageView();
        ui::Rect b = bubble->convertRectToView(bubble->bounds(), nullptr);
        if (b.minY() < visible.minY() || b.maxY() > visible.maxY()) continue;
        // Down the bubble's left side, clear of its rounded corners and its text.
        const int x = static_cast<int>((b.x() + 4) * kScale);
        const ui::Color fill = image->colorAt(x, static_cast<int>(b.midY() * kScale));
        int off = 0;
        for (int y = static_cast<int>((b.minY() + 14) * kScale); y < static_cast<int>((b.maxY() - 14) * kScale); ++y)
            if (distance(image->colorAt(x, y), fill) > 0.03) ++off;
        EXPECT_EQ(off, 0) << "row " << row;
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

}  // namespace
