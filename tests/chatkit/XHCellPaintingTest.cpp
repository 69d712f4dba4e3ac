#include <gtest/gtest.h>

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

}  // namespace
