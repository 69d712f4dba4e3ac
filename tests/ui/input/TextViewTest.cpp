#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Takes "\n" as Send: records the text and clears the view instead of adding a line.
class Composer : public ui::TextViewDelegate {
public:
    std::vector<std::string> sent;
    int changes = 0;
    bool shouldChangeTextInRange(ui::TextView& v, ui::TextRange, const std::string& text) override {
        if (text != "\n") return true;
        sent.push_back(v.text());
        v.setText("");
        return false;
    }
    void textViewDidChange(ui::TextView&) override { ++changes; }
};

class TextViewTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(view);
        view->setDelegate(composer);
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<ui::TextView> view = std::make_shared<ui::TextView>(ui::Rect(0, 500, 250, 36));
    std::shared_ptr<Composer> composer = std::make_shared<Composer>();
};

TEST_F(TextViewTest, ContentGrowsAsTextWrapsAndSendArrivesAsNewline) {
    std::vector<double> heights;
    auto token = view->contentSizeObservable().observe([&](const ui::Size& s, const ui::Size&) { heights.push_back(s.height); });
    int notes = 0;
    fnd::NotificationCenter::defaultCenter()->addObserver(
        this, ui::TextView::kTextDidChangeNotification, [&](const fnd::Notification&) { ++notes; },
        view->notificationObject().get());
    ASSERT_TRUE(view->becomeFirstResponder());
    double oneLine = view->contentSize().height;
    ui::KeyboardTester::type("这是一段很长的文字，会在文本框里折成好几行，让内容的高度跟着长大。");
    EXPECT_GT(view->contentSize().height, oneLine * 1.5);
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.back(), view->contentSize().height);
    EXPECT_EQ(composer->changes, notes);

    // Insert at the cursor, replacing the selection.
    view->setText("你好世界");
    view->setSelectedRange({2, 2});
    ui::KeyboardTester::type("朋友");
    EXPECT_EQ(view->text(), "你好朋友");
    view->setSelectedRange({0, 0});
    ui::KeyboardTester::type("喂");
    EXPECT_EQ(view->text(), "喂你好朋友");

    ui::KeyboardTester::pressSend();
    EXPECT_EQ(composer->sent, std::vector<std::string>{"喂你好朋友"});
    EXPECT_EQ(view->text(), "");
    fnd::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(TextViewTest, ReadOnlyTextFindsLinksPhonesAndDates) {
    view->setEditable(false);
    view->setDataDetectorTypes(ui::DataDetectorTypeAll);
    view->setText("官网 http://example.com/a 电话 13812345678 时间 2015-12-13");
    auto found = view->detectedData();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].text, "http://example.com/a");
    EXPECT_EQ(found[0].range.location, 3);
    EXPECT_EQ(found[1].type, ui::DataDetectorTypePhoneNumber);
    EXPECT_EQ(found[2].text, "2015-12-13");
    view->setEditable(true);
    EXPECT_TRUE(view->detectedData().empty());  // editable text is not scanned
}

}  // namespace
