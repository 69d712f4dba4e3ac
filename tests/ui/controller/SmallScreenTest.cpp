/*
 * Drives a small app-like flow with simulated touches: a list inside navigation and tabs opens a
 * modal compose screen, whose text, once confirmed in an alert, comes back as a new first row. The
 * compose screen knows nothing of the list; it passes the text to a callback when its dismissal
 * completes, and the list updates its rows and then its table. The test walks through these steps
 * in order, letting time run where something animates, and renders the screen twice to check
 * pixels and write images.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/alert/AlertView.h"
#include "platform/ui/control/Button.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/TextField.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

// A modal screen with a field and a Send button; sending asks for confirmation in an alert.
class ComposeScreen : public ui::ViewController, public ui::AlertViewDelegate {
public:
    // May be left empty; otherwise it gets the text once the dismissal has completed.
    std::function<void(const std::string&)> onSend;
    // Null until viewDidLoad has run, as is the button below.
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::Button> send;

    void viewDidLoad() override {
        view()->setBackgroundColor(ui::Color::rgb(240, 240, 240));
        field = std::make_shared<ui::TextField>(Rect(10, 80, 300, 40));
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        field->setPlaceholder("说点什么");
        view()->addSubview(field);
        send = std::make_shared<ui::Button>(Rect(220, 130, 90, 40));
        send->setBackgroundColor(ui::Color::rgb(0, 122, 255));
        send->setTitle("发送");
        // shared_from_this needs a controller already owned by a shared_ptr, so this belongs in
        // viewDidLoad and could not be done in the constructor.
        send->addTarget(std::static_pointer_cast<ComposeScreen>(shared_from_this()), &ComposeScreen::sendTapped,
                        ui::ControlEvent::TouchUpInside);
        view()->addSubview(send);
    }
    void sendTapped() {
        // Gives up the field's focus so that the keyboard is gone when the alert comes up; the
        // text stays in the field.
        field->resignFirstResponder();
        // No title, just a message. The cancel button has index 0 and "确定" index 1, the value
        // tested in didDismissWithButtonIndex.
        auto alert = std::make_shared<ui::AlertView>(std::nullopt, "发送“" + field->text() + "”？",
                                                     std::static_pointer_cast<ComposeScreen>(shared_from_this()), "取消",
                                                     std::vector<std::string>{"确定"});
        alert->show();
    }
    void didDismissWithButtonIndex(ui::AlertView&, long index) override {
        // Cancelling leaves the compose screen open with its text.
        if (index != 1) return;
        // Copied now because the completion runs later, when the dismissal is done.
        auto text = field->text();
        dismissViewControllerAnimated(true, [this, text] {
            if (onSend) onSend(text);
        });
    }
};

// A list of rows under the navigation bar; "发布" opens the compose screen.
class ListScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::vector<std::string> rows{"第一行", "第二行", "第三行"};
    std::shared_ptr<ui::TableView> table;
    // Counts how often the list came on screen: 1 at the start, 2 once the modal has closed.
    int appearances = 0;

    void viewDidLoad() override {
        auto self = std::static_pointer_cast<ListScreen>(shared_from_this());
        setTitle("动态");
        table = std::make_shared<ui::TableView>(view()->bounds());
        // Keeps the first and last rows clear of the bars, as the table itself fills the whole
        // view behind them.
        table->setContentInset({64, 0, 49, 0});
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
        auto compose = ui::BarButtonItem::withTitle("发布");
        // The action ends up in the list's own navigation item; a strong pointer there would make
        // the list keep itself alive.
        std::weak_ptr<ListScreen> weak = self;
        compose->setAction([weak](const ui::BarButtonItemPtr&) {
            if (auto s = weak.lock()) s->openCompose();
        });
        navigationItem()->setRightBarButtonItem(compose);
    }
    void viewDidAppear(bool) override { ++appearances; }
    void openCompose() {
        auto compose = std::make_shared<ComposeScreen>();
        std::weak_ptr<ListScreen> weak = std::static_pointer_cast<ListScreen>(shared_from_this());
        compose->onSend = [weak](const std::string& text) {
            auto s = weak.lock();
            if (!s) return;
            // The data changes before the table is told, because the table gets its row count from
            // rows: 3 before, 4 after the insertion.
            s->rows.insert(s->rows.begin(), text);
            s->table->insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::Fade);
        };
        presentViewController(compose, true);
    }
    long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(rows.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& t, ui::IndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
        // Set for new and reused cells alike, since a reused cell still carries the text of its
        // earlier row.
        cell->setText(rows[p.row]);
        return cell;
    }
};

class SmallScreenTest : public testenv::Test {};

TEST_F(SmallScreenTest, TableInNavigationInTabsWithModalAndAlertDrivenPainted) {
    auto list = std::make_shared<ListScreen>();
    auto nav = ui::NavigationController::withRoot(list);
    auto other = std::make_shared<ui::ViewController>();
    other->setTitle("频道");
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({nav, other});
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    runFor(0.1);
    window->layoutIfNeeded();
    ASSERT_EQ(list->appearances, 1);
    EXPECT_EQ(nav->navigationBar()->title(), "动态");
    EXPECT_EQ(list->table->cellForRowAtIndexPath({0, 0})->text(), "第一行");
    // Row positions are in the table's content coordinates, so the top inset of 64 does not show
    // up here.
    EXPECT_EQ(list->table->cellForRowAtIndexPath({0, 0})->frame().y(), 0);

    // "发布" in the navigation bar opens the compose screen.
    ASSERT_EQ(nav->navigationBar()->itemViews().size(), 1u);
    ASSERT_TRUE(ui::TouchSimulator::tap(nav->navigationBar()->itemViews()[0]));
    runFor(1);
    // The list asked for the presentation, but the tabs, as the outermost controller, hold the
    // modal.
    auto compose = std::dynamic_pointer_cast<ComposeScreen>(tabs->presentedViewController());
    ASSERT_TRUE(compose);
    // The field needs focus first: the typing below goes to the keyboard, not to a particular
    // view.
    ASSERT_TRUE(ui::TouchSimulator::tap(compose->field));
    runFor(0.5);
    ASSERT_TRUE(ui::Keyboard::shared()->isVisible());
    ASSERT_TRUE(ui::KeyboardTester::type("你好"));

    // Send asks in an alert; "确定" closes the modal and the list shows the new row.
    ASSERT_TRUE(ui::TouchSimulator::tap(compose->send));
    runFor(0.5);
    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "发送“你好”？");
    auto png = std::filesystem::path(env.root()) / "alert.png";
    // Rendered while the alert is up; the next tap closes it.
    auto withAlert = ui::Renderer::renderScreen();
    ASSERT_TRUE(withAlert);
    ASSERT_TRUE(withAlert->writePNG(png.string()));
    // A rough lower bound that catches an empty or nearly empty file.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);

    ASSERT_TRUE(ui::TouchSimulator::tap(alert->buttonViewAtIndex(1)));
    runFor(1);
    EXPECT_FALSE(tabs->presentedViewController());
    // The second appearance shows that closing the modal was reported to the list through the tabs
    // and the navigation controller.
    EXPECT_EQ(list->appearances, 2);
    EXPECT_EQ(list->rows.front(), "你好");
    // Lays out the inserted row before its cell is read; the check above covers the data, the one
    // below what the table shows.
    window->layoutIfNeeded();
    EXPECT_EQ(list->table->cellForRowAtIndexPath({0, 0})->text(), "你好");
    EXPECT_FALSE(ui::Keyboard::shared()->isVisible());

    auto image = ui::Renderer::renderScreen();
    ASSERT_TRUE(image);
    // The 320 by 568 point screen at scale 2.
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 1136);
    ASSERT_TRUE(image->writePNG((std::filesystem::path(env.root()) / "list.png").string()));
    // The tab bar's light grey across the bottom, the white rows above it.
    auto bar = image->colorAt(320, 1136 - 20);
    // Pixel row 1116 is point 558, inside the tab bar, which starts at 519.
    EXPECT_NEAR(bar.r, 247 / 255.0, 0.02);
    // Point (300, 100), near the right edge and below the navigation bar, which ends at 64.
    auto row = image->colorAt(600, 200);
    EXPECT_NEAR(row.r, 1.0, 0.02);
    // Optional copies for looking at by eye: with the variable unset, getenv returns null and
    // nothing is written. The results of these writes are not checked.
    if (const char* keep = std::getenv("UI_SCREENSHOT_DIR")) {
        image->writePNG(std::string(keep) + "/small-screen.png");
        withAlert->writePNG(std::string(keep) + "/small-screen-alert.png");
    }
}

}  // namespace
