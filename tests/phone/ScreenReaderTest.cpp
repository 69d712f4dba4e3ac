/*
 * Checks what ScreenReader reports about a live window. The fixture puts one view that paints its
 * own text and one titled button into a key window and lets the clock run briefly. The tests then
 * set the wide question, shows(), against the narrow one, find(), and bring up a toast and an
 * alert over the same window to see their texts appear and go.
 */
#include <gtest/gtest.h>

#include "platform/kinds/badge/BadgeView.h"
#include "platform/kinds/hud/ProgressHud.h"
#include "platform/kinds/text/RichTextView.h"
#include "platform/ui/alert/AlertView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tools/phone/ScreenReader.h"

namespace {

using phone::ScreenReader;

// Scripts check texts that views paint themselves (toasts, bubbles, alerts) as well as labels
// and titles; taps still go only to views whose own text is the target.
class ScreenReaderTest : public testenv::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        auto bubble = std::make_shared<kinds::RichTextView>(ui::Rect(20, 80, 200, 40));
        bubble->setText("气泡里的字");
        window->addSubview(bubble);
        auto button = std::make_shared<ui::Button>(ui::Rect(20, 300, 100, 44));
        button->setTitle(std::string("发送"));
        window->addSubview(button);
        runFor(0.1);
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(ScreenReaderTest, PaintedTextsAreShownButAreNoTapTargets) {
    EXPECT_TRUE(ScreenReader::shows("气泡里的字"));
    EXPECT_FALSE(ScreenReader::find("气泡里的字"));
    EXPECT_TRUE(ScreenReader::find("发送"));
    EXPECT_NE(ScreenReader::visibleTexts().find("气泡里的字"), std::string::npos);
    EXPECT_NE(ScreenReader::dump().find("«气泡里的字»"), std::string::npos);
    // Guards against a shows() that would answer true to everything.
    EXPECT_FALSE(ScreenReader::shows("不在屏幕上"));
}

TEST_F(ScreenReaderTest, AToastIsReadWhileItShowsAndNotAfter) {
    kinds::ProgressHud::showText(window, "技能施放成功", 10, 2);
    runFor(0.5);
    EXPECT_TRUE(ScreenReader::shows("技能施放成功"));
    // With the 0.5 above, 3.5 seconds have now run since showText.
    runFor(3);
    EXPECT_FALSE(ScreenReader::shows("技能施放成功"));
}

TEST_F(ScreenReaderTest, AnAlertsTitleAndMessageAreRead) {
    auto alert = std::make_shared<ui::AlertView>(std::string("提示"), "当前为变身，是否请求现身？",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "取消",
                                                 std::vector<std::string>{"确定"});
    alert->show();
    runFor(0.5);
    EXPECT_TRUE(ScreenReader::shows("提示"));
    // This is only the second half of the message, so shows() has to match part of a text.
    EXPECT_TRUE(ScreenReader::shows("是否请求现身"));
    EXPECT_TRUE(ScreenReader::find("确定"));
}

}  // namespace
