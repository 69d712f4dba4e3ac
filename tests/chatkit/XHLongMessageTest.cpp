#include <gtest/gtest.h>

#include "app/chatkit/XHMessageInputView.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/MessageListFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using chatkittest::MessageListTest;

// A message longer than the bar at its tallest: the field shows the line being typed, painted
// inside the field and nowhere else (also while the bar stays at its maximum), the user can drag
// back to the start, and the whole text is sent.
TEST_F(MessageListTest, ALongMessageShowsItsEndInsideTheField) {
    auto chat = showChat();
    auto bar = chat->messageInputView();
    auto field = bar->inputTextView();
    ASSERT_TRUE(ui::TouchSimulator::tap(field));
    runFor(0.4);
    auto paint = [&] { return ui::Renderer::render(*window); };
    std::string message;
    for (int i = 0; i < 7; ++i) message += "第" + std::to_string(i + 1) + "句：今天下午我们在老地方见面，不见不散。";
    ASSERT_TRUE(ui::KeyboardTester::type(message));
    runFor(0.5);
    ASSERT_EQ(chat->previousTextViewContentHeight(), XHMessageInputView::maxHeight()) << "the bar is at its tallest";
    const ui::ImagePtr tallest = paint();
    const std::string more = "最后再补充一句话：记得带伞，晚上可能会下雨。";
    ASSERT_TRUE(ui::KeyboardTester::type(more));
    runFor(0.5);
    const ui::ImagePtr typed = paint();
    const ui::Rect shown = uitest::frameOnScreen(*field);

    ASSERT_TRUE(ui::KeyboardTester::deleteBackward(2));
    runFor(0.5);
    const uitest::PaintedChange end = uitest::paintedChange(typed, paint());
    EXPECT_GT(end.pixels, 20) << "the last characters are out of sight";
    EXPECT_TRUE(uitest::within(end.bounds, shown));
    const uitest::PaintedChange added = uitest::paintedChange(tallest, typed);
    EXPECT_GT(added.pixels, 0);
    EXPECT_TRUE(uitest::within(added.bounds, shown)) << "text painted outside the field";

    const ui::Point middle{shown.midX(), shown.midY()};
    ASSERT_TRUE(ui::TouchSimulator::drag(window, {middle, {middle.x, middle.y + 150}}, 0.3));
    runFor(1);
    EXPECT_EQ(field->contentOffset().y, field->minimumContentOffset().y) << "back at the start";
    ASSERT_TRUE(ui::KeyboardTester::type("。"));
    EXPECT_LE(field->caretRect().maxY(), field->bounds().maxY());

    ASSERT_TRUE(ui::KeyboardTester::pressSend());
    ASSERT_FALSE(chat->sent.empty());
    EXPECT_EQ(chat->sent.back().kind, "text");
    EXPECT_EQ(chat->sent.back().content, message + more.substr(0, more.size() - std::string("雨。").size()) + "。");
}

}  // namespace
