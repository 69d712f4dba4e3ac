#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/render/Renderer.h"
#include "tests/chatkit/ChatCellGallery.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using XHCellPaintingTest = chatkittest::ChatKitTest;

// Paints a chat's worth of cells of every kind, one under the other, as a table shows them.
TEST_F(XHCellPaintingTest, CellsOfEveryKindPaintAsAChat) {
    auto column = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 0));
    column->setBackgroundColor(ui::Color::rgb(235, 236, 240));
    window->addSubview(column);
    double y = 0;
    std::vector<std::shared_ptr<XHMessageTableViewCell>> cells;
    for (const auto& row : chatkittest::chatGallery()) {
        auto cell = cellFor(row.message, row.timestamp);
        cell->removeFromSuperview();
        ui::Rect f = cell->frame();
        cell->setFrame(ui::Rect(0, y, 320, f.height()));
        column->addSubview(cell);
        cells.push_back(cell);
        y += f.height();
    }
    column->setFrame(ui::Rect(0, 0, 320, y));
    window->layoutIfNeeded();
    auto image = ui::Renderer::render(*column, 2);
    ASSERT_TRUE(image);
    std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
    EXPECT_TRUE(image->writePNG(dir + "/chat_cells.png"));

    auto colourAt = [&](const std::shared_ptr<XHMessageTableViewCell>& cell, ui::Point p) {
        ui::Point q = cell->convertPointToView(p, column);
        return image->colorAt(static_cast<int>(q.x * 2), static_cast<int>(q.y * 2));
    };
    ui::Color background = ui::Color::rgb(235, 236, 240);
    auto differs = [&](ui::Color c) {
        return std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 0.05;
    };
    // The received text's bubble is white, the own male text's bubble is tinted, avatars are
    // painted at their places and the own failed voice shows its retry mark.
    auto received = cells[0];
    ui::Rect rb = received->messageBubbleView()->bubbleFrame();
    ui::Point inReceived = received->messageBubbleView()->convertPointToView(
        {rb.origin.x + rb.width() / 2, rb.origin.y + 6}, received);
    ui::Color white = colourAt(received, inReceived);
    EXPECT_GT(white.r + white.g + white.b, 2.9);
    auto own = cells[1];
    ui::Rect ob = own->messageBubbleView()->bubbleFrame();
    ui::Point inOwn = own->messageBubbleView()->convertPointToView({ob.origin.x + ob.width() / 2, ob.origin.y + 6}, own);
    ui::Color tint = colourAt(own, inOwn);
    EXPECT_GT(tint.b, tint.r + 0.05);  // the male own bubble is blue-ish
    EXPECT_TRUE(differs(colourAt(own, {320 - 28, 35})));       // the own avatar
    EXPECT_TRUE(differs(colourAt(received, {28, 55})));         // the received avatar
    auto failed = cells[5];
    ui::Rect retry = failed->statusView()->retryButton()->frame();
    ui::Point mark = failed->statusView()->convertPointToView({retry.origin.x + 10, retry.origin.y + 4}, failed);
    ui::Color red = colourAt(failed, mark);
    EXPECT_GT(red.r, 0.8);
    EXPECT_LT(red.g, 0.5);
}

// The reveal card's choices, painted: purple only where a tap answers (a received request in a
// shapeshifted chat); greyed under one's own request and once the chat is no longer
// shapeshifted, also in a cell that showed them active before.
struct ChoiceLookCase {
    const char* name;
    int64_t side;
    bool shapeshiftedBefore;  // the cell first shows the request in this state...
    bool shapeshifted;        // ...then in this one
    bool answers;
    friend void PrintTo(const ChoiceLookCase& c, std::ostream* os) { *os << c.name; }
};

class XHChoicePaintingTest : public chatkittest::ChatKitTest, public ::testing::WithParamInterface<ChoiceLookCase> {};

TEST_P(XHChoicePaintingTest, OnlyAnsweringLookActive) {
    const auto& c = GetParam();
    auto request = [&](bool shapeshifted) {
        auto m = text("跟你聊的很开心，想要更了解你，可以请你现身吗？", c.side);
        m->setIsSpecial(shapeshifted);
        m->setAttribute(fnd::Dictionary{{"hasChoosed", false}});
        return m;
    };
    auto cell = cellFor(request(c.shapeshiftedBefore), false);
    cell = cellFor(request(c.shapeshifted), false, cell);
    window->layoutIfNeeded();
    auto choice = cell->messageBubbleView()->specialView();
    ASSERT_TRUE(choice);
    auto image = ui::Renderer::render(*cell, 2);
    ASSERT_TRUE(image);
    for (const auto& button : {choice->showButton(), choice->hidenButton()}) {
        SCOPED_TRACE(button->currentTitle());
        EXPECT_EQ(button->isEnabled(), c.answers);
        ui::Rect f = button->bounds();
        // Inside the rounded button, left of its title.
        ui::Point p = button->convertPointToView({f.width() * 0.12, f.height() / 2}, cell);
        ui::Color fill = image->colorAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
        const double spread = std::max({fill.r, fill.g, fill.b}) - std::min({fill.r, fill.g, fill.b});
        if (c.answers) {
            if (button == choice->showButton()) {
                EXPECT_GT(fill.b - fill.g, 0.3) << "purple fill";
            }
        } else {
            EXPECT_LT(spread, 0.06) << "grey, not purple: " << fill.r << "," << fill.g << "," << fill.b;
            EXPECT_LT(fill.r + fill.g + fill.b, 2.9) << "a visible grey, not white";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , XHChoicePaintingTest,
    ::testing::Values(ChoiceLookCase{"ReceivedShapeshifted", 1, true, true, true},
                      ChoiceLookCase{"ReceivedNotShapeshifted", 1, false, false, false},
                      ChoiceLookCase{"ReceivedAfterTheAnswer", 1, true, false, false},
                      ChoiceLookCase{"OwnRequest", 0, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The text of a bubble sits in its middle: the space between the bubble's edge and the text's
// first ink row is about the space between the last ink row and the bubble's other edge.
TEST_F(XHCellPaintingTest, TextSitsInTheMiddleOfItsBubble) {
    struct Case {
        const char* what;
        int64_t side;
        const char* text;
    };
    const Case cases[] = {
        {"own, one line", XHBubbleMessageTypeSending, "你好你好"},
        {"received, one line", XHBubbleMessageTypeReceiving, "你好你好"},
        {"own, two lines", XHBubbleMessageTypeSending, "这是一段比较长的话，会在气泡里换成两行来显示"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = text(c.text, c.side);
        auto cell = cellFor(m, false);
        auto bubble = cell->messageBubbleView();
        bubble->displayTextView()->setTextColor(c.side == XHBubbleMessageTypeSending ? ui::Color::whiteColor()
                                                                                  : ui::Color::black());
        window->layoutIfNeeded();
        auto image = ui::Renderer::render(*bubble, 2);
        ASSERT_TRUE(image);
        ui::Rect r = bubble->bubbleFrame();
        // Scan a column band inside the bubble, clear of its rounded corners and pointer.
        const int x0 = int((r.origin.x + 20) * 2), x1 = int((r.maxX() - 20) * 2);
        ui::Color fill = image->colorAt(x0, int((r.origin.y + r.height() / 2) * 2));
        auto isBubble = [&](ui::Color k) { return k.a > 0.5; };
        auto isInk = [&](ui::Color k) {
            return k.a > 0.5 && std::abs(k.r - fill.r) + std::abs(k.g - fill.g) + std::abs(k.b - fill.b) > 0.4;
        };
        int top = -1, bottom = -1, inkTop = -1, inkBottom = -1;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if (isBubble(image->colorAt(x, y))) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        ASSERT_GE(top, 0) << "the bubble is painted";
        // Inside the bubble's outline (a few pixels of edge and shadow left out).
        for (int y = top + 4; y <= bottom - 4; ++y)
            for (int x = x0; x < x1; ++x)
                if (isInk(image->colorAt(x, y))) {
                    if (inkTop < 0) inkTop = y;
                    inkBottom = y;
                    break;
                }
        ASSERT_GE(inkTop, 0) << "the text is painted";
        const double above = (inkTop - top) / 2.0, below = (bottom - inkBottom) / 2.0;
        EXPECT_NEAR(above, below, 4) << "above " << above << " pt, below " << below << " pt";
    }
}

}  // namespace

