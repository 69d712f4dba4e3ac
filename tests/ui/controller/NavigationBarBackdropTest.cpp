#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/scroll/TableViewDataSource.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

const ui::Color kRowColor = ui::Color::rgb(220, 30, 30);

// A long list of red rows filling the whole screen, inset for the bars as the app's lists are.
class RowsScreen : public ui::ViewController, public ui::TableViewDataSource {
public:
    std::shared_ptr<ui::TableView> table;

    void viewDidLoad() override {
        setTitle("列表");
        table = std::make_shared<ui::TableView>(view()->bounds());
        table->setContentInset({64, 0, 0, 0});
        table->setDataSource(std::static_pointer_cast<RowsScreen>(shared_from_this()));
        view()->addSubview(table);
    }
    long numberOfRowsInSection(ui::TableView&, long) override { return 60; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& t, ui::IndexPath) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
        cell->setBackgroundColor(kRowColor);
        cell->contentView()->setBackgroundColor(kRowColor);
        return cell;
    }
};

struct BackdropCase {
    std::string name;
    // Sets up the controller around the list and gives back the colour the status strip shows.
    std::function<ui::Color(const std::shared_ptr<ui::NavigationController>&)> arrange;
};

void PrintTo(const BackdropCase& c, std::ostream* os) { *os << c.name; }

class NavigationBarBackdropTest : public testenv::Test, public ::testing::WithParamInterface<BackdropCase> {};

// The rows scrolled well up under the bar: the strip behind the status bar (y 0…20) takes the
// bar's background wherever a bar is shown, and still shows the rows where none is.
TEST_P(NavigationBarBackdropTest, StripOverScrolledRows) {
    auto list = std::make_shared<RowsScreen>();
    auto nav = ui::NavigationController::withRoot(list);
    ui::Color want = GetParam().arrange(nav);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    runFor(0.1);
    list->table->setContentOffset(ui::Point{0, 600});
    window->layoutIfNeeded();

    auto shot = ui::Renderer::renderScreen(2);
    ASSERT_TRUE(shot);
    for (int y : {1, 20, 38}) {
        SCOPED_TRACE("strip pixel row " + std::to_string(y));
        EXPECT_COLOR(shot->colorAt(320, y), want);
    }
    // Below the bar the rows show as before.
    EXPECT_COLOR(shot->colorAt(320, 400), kRowColor);
}

const BackdropCase kBackdropCases[] = {
    {"default_bar", [](const auto&) { return ui::Color::rgb(247, 247, 247); }},
    {"tinted_bar",
     [](const std::shared_ptr<ui::NavigationController>& nav) {
         nav->navigationBar()->setBarTintColor(ui::Color::rgb(30, 60, 200));
         return ui::Color::rgb(30, 60, 200);
     }},
    {"bar_with_picture",
     [](const std::shared_ptr<ui::NavigationController>& nav) {
         nav->navigationBar()->setBackgroundImage(ui::Image::filled(ui::Size(4, 4), 2, ui::Color::rgb(20, 160, 60)));
         return ui::Color::rgb(20, 160, 60);
     }},
    {"hidden_bar",
     [](const std::shared_ptr<ui::NavigationController>& nav) {
         nav->setNavigationBarHidden(true);
         return kRowColor;
     }},
};

INSTANTIATE_TEST_SUITE_P(Bars, NavigationBarBackdropTest, ::testing::ValuesIn(kBackdropCases),
                         [](const auto& info) { return info.param.name; });

// Inside a tab and after a push the same bar still covers the strip; the hairline stays at
// the bar's bottom edge, not moved up with the background.
TEST(NavigationBarBackdrop, PushedScreenInATabKeepsTheStripCovered) {
    testenv::Environment env;
    auto list = std::make_shared<RowsScreen>();
    auto nav = ui::NavigationController::withRoot(std::make_shared<RowsScreen>());
    auto tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({nav});
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    nav->pushViewController(list, false);
    window->layoutIfNeeded();
    list->table->setContentOffset(ui::Point{0, 300});
    window->layoutIfNeeded();

    EXPECT_EQ(nav->navigationBar()->backgroundExtension(), ui::Screen::mainScreen()->statusBarHeight());
    auto shot = ui::Renderer::renderScreen(2);
    ASSERT_TRUE(shot);
    EXPECT_COLOR(shot->colorAt(320, 10), ui::Color::rgb(247, 247, 247));
    EXPECT_COLOR(shot->colorAt(320, 60), ui::Color::rgb(247, 247, 247));
    ui::Color hairline = shot->colorAt(320, 127);
    EXPECT_LT(hairline.r, 0.9) << "the bar's bottom edge keeps its line";
}

// A bare bar paints nothing above itself; the extension reaches only as far as asked and
// never below the bar's top.
TEST(NavigationBarBackdrop, ExtensionIsClampedAndPaintedOnlyWhenSet) {
    testenv::Environment env;
    auto host = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 80));
    host->setBackgroundColor(kRowColor);
    auto bar = std::make_shared<ui::NavigationBar>(ui::Rect(0, 20, 100, ui::NavigationBar::kHeight));
    host->addSubview(bar);
    EXPECT_COLOR(ui::Renderer::render(*host, 1)->colorAt(50, 10), kRowColor);

    bar->setBackgroundExtension(-5);
    EXPECT_EQ(bar->backgroundExtension(), 0);
    bar->setBackgroundExtension(20);
    auto shot = ui::Renderer::render(*host, 1);
    EXPECT_COLOR(shot->colorAt(50, 0), ui::Color::rgb(247, 247, 247));
    EXPECT_COLOR(shot->colorAt(50, 10), ui::Color::rgb(247, 247, 247));
    EXPECT_COLOR(shot->colorAt(50, 70), kRowColor);  // nothing painted below the bar
}

}  // namespace
