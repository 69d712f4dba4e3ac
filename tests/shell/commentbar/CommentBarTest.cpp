#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/YcKeyBoardView.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

using ui::Rect;

class SendRecorder : public YcKeyBoardViewDelegate {
public:
    std::vector<std::string> sent;
    int notices = 0;
    void keyBoardViewHide(YcKeyBoardView&, const std::shared_ptr<ui::TextView>& textView) override {
        sent.push_back(textView->text());
    }
    void returnKeyNoticeAction() override { ++notices; }
};

// The activity page's use: a 44-point bar across the bottom, send key, a placeholder, focused.
class CommentBarTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        bar = YcKeyBoardView::initWithFrame(Rect(0, 524, 320, 44));
        bar->setDelegate(owner);
        bar->textView()->setReturnKeyType(ui::ReturnKeyType::Send);
        bar->setPlaceholdString("回复小明...");
        window->addSubview(bar);
        ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    }
    // The shortest run of "a" wider than the text view on one line.
    std::string justTooWide() const {
        std::string text;
        while (ui::textSize(text, ui::Font::systemFont(20)).width <= bar->textViewWidth()) text += "a";
        return text;
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<SendRecorder> owner = std::make_shared<SendRecorder>();
    std::shared_ptr<YcKeyBoardView> bar;
};

TEST_F(CommentBarTest, BuildsAOneLineInputWithItsPlaceholder) {
    EXPECT_EQ(bar->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(bar->textViewWidth(), 300);
    EXPECT_EQ(bar->textView()->frame(), Rect(10, 4, 300, 36));
    EXPECT_EQ(bar->textView()->font(), ui::Font::systemFont(20));
    EXPECT_EQ(bar->textView()->layer().borderWidth(), 1);
    EXPECT_EQ(bar->textView()->layer().cornerRadius(), 2);
    EXPECT_TRUE(bar->textView()->enablesReturnKeyAutomatically());
    EXPECT_EQ(bar->placeholderLabel()->superview(), bar->textView());
    EXPECT_EQ(bar->placeholderLabel()->frame(), Rect(5, 0, 300, 36));
    EXPECT_EQ(bar->placeholderLabel()->text(), "回复小明...");

    ui::KeyboardTester::type("好");
    EXPECT_EQ(bar->placeholderLabel()->text(), "");
    ui::KeyboardTester::deleteBackward();
    EXPECT_EQ(bar->placeholderLabel()->text(), "回复小明...");
}

TEST_F(CommentBarTest, SendKeyNeverInsertsAndRefusesTextsOfSpaces) {
    struct Case {
        std::string typed;
        std::vector<std::string> sent;
        int notices;
    };
    const std::vector<Case> cases{
        {"   ", {}, 1},
        {" a ", {" a "}, 0},
        {"评论", {"评论"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        *owner = SendRecorder();
        bar->textView()->setText("");
        ui::KeyboardTester::type(c.typed);
        ui::KeyboardTester::pressSend();
        EXPECT_EQ(owner->sent, c.sent);
        EXPECT_EQ(owner->notices, c.notices);
        EXPECT_EQ(bar->textView()->text(), c.typed);  // no line break went in
    }
    // A line break inside a pasted text is text, not the send key.
    *owner = SendRecorder();
    bar->textView()->setText("");
    bar->textView()->insertText("一\n二");
    EXPECT_EQ(bar->textView()->text(), "一\n二");
    EXPECT_TRUE(owner->sent.empty());
}

// Grown, the bar holds two whole lines of its 20-point text: the text view is as tall as they
// need (insets included) and the bar rises by as much, its bottom edge on the keyboard staying.
TEST_F(CommentBarTest, GrowsToTwoLinesAndShrinksBack) {
    const double grown = YcKeyBoardView::twoLineTextHeight(*bar->textView());
    ASSERT_GT(grown, 58) << "half the height again does not hold two lines";
    const double lift = grown - 36;
    const std::string wide = justTooWide();
    ui::KeyboardTester::type(wide.substr(0, wide.size() - 1));
    EXPECT_FALSE(bar->isChange());
    EXPECT_EQ(bar->frame(), Rect(0, 524, 320, 44));

    ui::KeyboardTester::type("a");
    EXPECT_TRUE(bar->isChange());
    EXPECT_EQ(bar->frame(), Rect(0, 524 - lift, 320, 44 + lift));
    EXPECT_EQ(bar->textView()->frame(), Rect(10, 4, 300, grown));
    EXPECT_EQ(bar->originalKey(), Rect(0, 524, 320, 44));
    // Both lines of the wrapped text fit in the text view, and the text view in the bar.
    EXPECT_LE(bar->textView()->textHeight(), bar->textView()->frame().height());
    EXPECT_LE(bar->textView()->frame().maxY(), bar->bounds().height());

    ui::KeyboardTester::type("aaaa");  // more text does not grow it again
    EXPECT_EQ(bar->frame(), Rect(0, 524 - lift, 320, 44 + lift));
    EXPECT_EQ(bar->textView()->frame(), Rect(10, 4, 300, grown));

    ui::KeyboardTester::deleteBackward(5);
    EXPECT_FALSE(bar->isChange());
    EXPECT_EQ(bar->frame(), Rect(0, 524, 320, 44));
    EXPECT_EQ(bar->textView()->frame(), Rect(10, 4, 300, 36));

    // The owner clears the text in code after sending and runs the change notification.
    ui::KeyboardTester::type("a");
    ASSERT_TRUE(bar->isChange());
    bar->textView()->setText("");
    bar->textViewDidChange(*bar->textView());
    EXPECT_EQ(bar->frame(), Rect(0, 524, 320, 44));
    EXPECT_EQ(bar->placeholderLabel()->text(), "回复小明...");
}

// Texts of invisible or control characters alone are refused like texts of spaces.
TEST_F(CommentBarTest, SendKeyRefusesTextsThatShowNothing) {
    for (const char* text : {"\t", "\u200B\u200D", "\u3000", "\x01\x7F"}) {
        bar->textView()->setText(text);
        const int before = owner->notices;
        ui::KeyboardTester::pressSend();
        EXPECT_EQ(owner->notices, before + 1) << text;
        EXPECT_TRUE(owner->sent.empty()) << text;
    }
}

// A comment of some ninety characters: the grown bar shows the two lines that end where the
// user types, painted inside the text view and nowhere else; the user can drag back to the
// start, and typing again shows the end.
TEST_F(CommentBarTest, ALongCommentShowsItsEndInsideTheGrownBar) {
    // Where the owner keeps the bar while the keyboard is up.
    bar->setFrame(Rect(0, 568 - ui::Keyboard::shared()->keyboardHeight() - 44, 320, 44));
    auto field = bar->textView();
    auto paint = [&] { return ui::Renderer::render(*window); };
    ASSERT_TRUE(ui::KeyboardTester::type("这家店的菜很好吃，我们点了六个菜全都吃完了，"));
    ASSERT_TRUE(bar->isChange());
    const ui::ImagePtr grown = paint();
    const std::string rest =
        "下次还想和朋友们一起来。服务员也很热情，上菜很快，环境干净又安静，"
        "价格也不贵，推荐大家周末去试试看，记得提前订位哦，不然要排很久很久的队呢";
    ASSERT_TRUE(ui::KeyboardTester::type(rest));
    ASSERT_GE(ui::utf16Length(field->text()), 90);
    const ui::ImagePtr typed = paint();
    const ui::Rect shown = uitest::frameOnScreen(*field);

    ASSERT_TRUE(ui::KeyboardTester::deleteBackward(2));
    const uitest::PaintedChange end = uitest::paintedChange(typed, paint());
    EXPECT_GT(end.pixels, 20) << "the last characters are out of sight";
    EXPECT_TRUE(uitest::within(end.bounds, shown));
    // The last line sits above the text view's lower border, the line before it wholly shown.
    const ui::Rect caret = field->caretRect();
    EXPECT_LE(caret.maxY(), field->bounds().maxY());
    EXPECT_GE(caret.minY() - caret.height(), field->bounds().minY());
    const uitest::PaintedChange more = uitest::paintedChange(grown, typed);
    EXPECT_GT(more.pixels, 0);
    EXPECT_TRUE(uitest::within(more.bounds, shown)) << "text painted outside the text view";

    const ui::Point middle{shown.midX(), shown.midY()};
    ASSERT_TRUE(ui::TouchSimulator::drag(window, {middle, {middle.x, middle.y + 200}}, 0.3));
    runFor(1);
    EXPECT_EQ(field->contentOffset().y, field->minimumContentOffset().y) << "back at the start";
    ASSERT_TRUE(ui::KeyboardTester::type("好"));
    EXPECT_LE(field->caretRect().maxY(), field->bounds().maxY());
    EXPECT_GE(field->caretRect().minY(), field->bounds().minY());
}

}  // namespace
