#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayoutCache.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PaintedChangeSupport.h"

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

// Each key measures the text, places the caret and paints the view: one layout of the text
// serves all three (a long text costs its layout once a key, not three times).
TEST_F(TextViewTest, EachKeyLaysTheTextOutOnce) {
    ASSERT_TRUE(view->becomeFirstResponder());
    ASSERT_TRUE(ui::KeyboardTester::type(std::string(600, 'a') + "这是一段很长的文字"));
    ui::Renderer::render(*view, 2);
    auto& layouts = ui::TextLayoutCache::forThisThread();
    for (const char* key : {"字", "b", "。"}) {
        SCOPED_TRACE(key);
        const size_t before = layouts.madeCount();
        ASSERT_TRUE(ui::KeyboardTester::type(key));
        view->layoutIfNeeded();
        ASSERT_TRUE(ui::Renderer::render(*view, 2));
        EXPECT_EQ(layouts.madeCount() - before, 1u);
    }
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

// The text views of a comment bar, a composer over a picture and a chat field: each kept typing
// point is painted inside the view, and nothing of the text is painted outside it.
struct FieldCase {
    const char* name;
    ui::Rect frame;
    ui::Font font;
    ui::TextAlignment alignment;
    ui::Color background;
    ui::EdgeInsets contentInset;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class LongTextTest : public testenv::Test, public ::testing::WithParamInterface<FieldCase> {
protected:
    void SetUp() override {
        window->setBackgroundColor(ui::Color::rgb(40, 120, 90));
        window->makeKeyAndVisible();
        const FieldCase& c = GetParam();
        view = std::make_shared<ui::TextView>(c.frame);
        view->setFont(c.font);
        view->setTextAlignment(c.alignment);
        view->setBackgroundColor(c.background);
        view->setTextColor(ui::Color::black());
        view->setContentInset(c.contentInset);
        window->addSubview(view);
    }
    ui::ImagePtr paint() { return ui::Renderer::render(*window); }
    // The caret's line lies wholly within what the view shows.
    void expectCaretInSight() {
        ui::Rect caret = view->caretRect();
        ui::Rect shown = view->bounds();
        EXPECT_GE(caret.minY(), shown.minY() - 0.01);
        EXPECT_LE(caret.maxY(), shown.maxY() + 0.01);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568));
    std::shared_ptr<ui::TextView> view;
};

// About ninety characters, Chinese and Latin, ending on a line of its own words.
const std::string kLongText =
    "今天的活动真的很有意思，大家一起去公园里散步、拍照，还吃了好多好吃的东西。"
    "We walked along the lake until sunset and talked about everything 最后的几个字";

TEST_P(LongTextTest, TypedTextKeepsItsEndInSightInsideTheView) {
    ASSERT_TRUE(view->becomeFirstResponder());
    const ui::ImagePtr empty = paint();
    ASSERT_TRUE(ui::KeyboardTester::type(kLongText));
    ASSERT_GT(view->contentSize().height, view->bounds().height() * 1.5) << "the case needs text taller than its view";
    expectCaretInSight();
    const ui::ImagePtr typed = paint();

    // The last characters are painted, within the view: taking two away changes pixels there.
    ASSERT_TRUE(ui::KeyboardTester::deleteBackward(2));
    const uitest::PaintedChange lastTwo = uitest::paintedChange(typed, paint());
    const ui::Rect field = uitest::frameOnScreen(*view);
    EXPECT_GT(lastTwo.pixels, 20) << "the end of the text is not painted";
    EXPECT_TRUE(uitest::within(lastTwo.bounds, field));
    // All the text is painted within the view's frame.
    const uitest::PaintedChange all = uitest::paintedChange(empty, typed);
    EXPECT_GT(all.pixels, 0);
    EXPECT_TRUE(uitest::within(all.bounds, field));

    // The user drags back to the start; typing again brings the caret back into sight.
    const ui::Point middle{field.midX(), field.midY()};
    ASSERT_TRUE(ui::TouchSimulator::drag(window, {middle, {middle.x, middle.y + 150}}, 0.3));
    runFor(1);
    EXPECT_EQ(view->contentOffset().y, view->minimumContentOffset().y);
    EXPECT_TRUE(view->isFirstResponder());
    ASSERT_TRUE(ui::KeyboardTester::type("字"));
    expectCaretInSight();

    // A view that grows while the user types shows the text from its start once it all fits,
    // and its end again when it shrinks back; emptied, it shows its first line from as near
    // the start as that line allows.
    const ui::Rect small = view->frame();
    view->setFrame(ui::Rect(small.x(), 20, small.width(), view->contentSize().height + 10));
    EXPECT_EQ(view->contentOffset().y, view->minimumContentOffset().y);
    view->setFrame(small);
    expectCaretInSight();
    view->setText("");
    expectCaretInSight();
    EXPECT_EQ(view->contentOffset().y,
              std::max(view->minimumContentOffset().y, view->caretRect().maxY() - view->bounds().height()));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LongTextTest,
    ::testing::Values(FieldCase{"bar", {10, 300, 300, 36}, ui::Font::systemFont(20), ui::TextAlignment::Left,
                                ui::Color::whiteColor(), {}},
                      FieldCase{"composer", {35, 100, 250, 110}, ui::Font::boldSystemFont(18),
                                ui::TextAlignment::Center, ui::Color::clear(), {}},
                      FieldCase{"chat", {50, 220, 184, 80}, ui::Font::systemFont(16), ui::TextAlignment::Left,
                                ui::Color::whiteColor(), {4, 0, 4, 0}}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}  // namespace
