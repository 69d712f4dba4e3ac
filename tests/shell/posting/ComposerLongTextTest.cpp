#include <gtest/gtest.h>

#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/input/TextRange.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/shell/posting/PostingFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace postingtest {
namespace {

// A post longer than the text area over the theme: what the user types last is painted inside
// the text area, the text never spills over the picture around it, the user can drag back to
// the start, and the whole text is handed over.
TEST_F(PostingTest, ALongPostShowsItsEndInsideTheTextArea) {
    auto popup = present(0);
    auto text = popup->activityContentsTextView();
    ASSERT_TRUE(text && text->isFirstResponder());
    auto paint = [] { return ui::Renderer::renderScreen(); };
    ASSERT_TRUE(ui::KeyboardTester::type("周末和朋友去爬山，"));
    const ui::ImagePtr start = paint();
    const std::string rest =
        "山顶的风景特别美，我们一边走一边拍照，累了就坐在石头上休息、喝水、聊天。"
        "下山的时候天已经黑了，大家打着手电筒慢慢走，一路上说说笑笑，真是难忘的一天！";
    ASSERT_TRUE(ui::KeyboardTester::type(rest));
    ASSERT_GT(text->contentSize().height, text->bounds().height() + 20) << "the post must be taller than its area";
    const ui::ImagePtr typed = paint();
    const ui::Rect area = uitest::frameOnScreen(*text);

    ASSERT_TRUE(ui::KeyboardTester::deleteBackward(2));
    const uitest::PaintedChange end = uitest::paintedChange(typed, paint());
    EXPECT_GT(end.pixels, 20) << "the last characters are out of sight";
    EXPECT_TRUE(uitest::within(end.bounds, area));
    const uitest::PaintedChange all = uitest::paintedChange(start, typed);
    EXPECT_GT(all.pixels, 0);
    EXPECT_TRUE(uitest::within(all.bounds, area)) << "text painted over the picture outside its area";

    const ui::Point middle{area.midX(), area.midY()};
    ASSERT_TRUE(ui::TouchSimulator::drag(window, {middle, {middle.x, middle.y + 150}}, 0.3));
    runFor(1);
    EXPECT_EQ(text->contentOffset().y, text->minimumContentOffset().y) << "back at the start";
    ASSERT_TRUE(ui::KeyboardTester::type("！"));
    EXPECT_LE(text->caretRect().maxY(), text->bounds().maxY());

    ASSERT_TRUE(ui::KeyboardTester::pressSend());
    ASSERT_EQ(delegate->activities.size(), 1u);
    const std::string& sent = delegate->activities[0].activityContent();
    // Two characters taken away, one typed after dragging back.
    EXPECT_EQ(ui::utf16Length(sent), ui::utf16Length("周末和朋友去爬山，" + rest) - 1);
    EXPECT_EQ(sent.substr(sent.size() - std::string("的一！").size()), "的一！");
}

}  // namespace
}  // namespace postingtest
