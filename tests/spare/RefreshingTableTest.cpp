/*
 * Drives a pull-to-refresh list controller through DemoList, a subclass whose loads finish inside
 * the call, so most results can be checked on the next line. The tests place a list in navigation
 * and tab bar controllers, then read the table's height, the refresh control and the page numbers
 * requested. What a controller finds around it when its view loads matters, so tests of layout or
 * first calls build their own lists and attach them before calling view(). The system version is
 * shared through the current device and stays as last set.
 */
#include <gtest/gtest.h>

#include "app/spare/XHDisplayEmotionViewController.h"
#include "app/spare/table/XHFoundationCommon.h"
#include "app/spare/table/XHPullRefreshTableViewController.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/controller/NavigationController.h"
#include "platform/ui/controller/TabBarController.h"
#include "platform/ui/widgets/Label.h"
#include "tests/spare/SpareShots.h"

namespace {

// A list screen that loads 20 rows a page and records what it was asked for.
class DemoList : public XHPullRefreshTableViewController {
public:
    // Page 0 replaces the rows and later pages append to them, so pages 0, 1 and 2 leave 60 rows.
    // Titles continue across pages because they are numbered from the current size: the first row
    // of page 1 is number 21.
    void loadDataSource() override {
        isDataLoading = true;
        pages.push_back(requestCurrentPage);
        if (requestCurrentPage == 0) dataSource().clear();
        for (int i = 0; i < 20; ++i) dataSource().push_back("第 " + std::to_string(dataSource().size() + 1) + " 条");
        tableView()->reloadData();
        // Lays the table out before the load counts as finished. reachEnd reads contentSize
        // straight after a load, with no time passing in between.
        tableView()->layoutIfNeeded();
        isDataLoading = false;
    }
    // The label is created once per cell and found again by its tag of 1, so both places must use
    // the same number. The text is set on each call, since a dequeued cell still shows the row it
    // served before.
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
            auto label = std::make_shared<ui::Label>(ui::Rect(15, 0, 290, 44));
            label->setTag(1);
            cell->contentView()->addSubview(label);
        }
        cell->contentView()->viewWithTag(1)->as<ui::Label>()->setText(dataSource()[size_t(path.row)].asString());
        return cell;
    }
    // The value of requestCurrentPage at each load, oldest first; a load that should not happen
    // shows up as an extra entry.
    std::vector<int64_t> pages;
};

class RefreshingTableTest : public testenv::Test {
protected:
    std::shared_ptr<DemoList> list = std::make_shared<DemoList>();
    std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
    double screenHeight = 0;
    // Calling view() loads this list's view before a test can put it in a container. Tests that
    // check the table's height or the first call therefore use a DemoList of their own.
    void SetUp() override { screenHeight = list->view()->bounds().height(); }
};

TEST_F(RefreshingTableTest, TheTableIsShorterByTheTabBarAtTheRootOnly) {
    auto root = std::make_shared<DemoList>();
    auto nav = ui::NavigationController::withRoot(root);
    tabs->setViewControllers({nav});
    double tabBar = tabs->tabBar()->bounds().height();
    // With a bar of height 0 the shortened and the full height would be equal, and the comparisons
    // below would prove nothing.
    ASSERT_GT(tabBar, 0);
    root->view();
    EXPECT_EQ(root->tableView()->frame().height(), root->view()->bounds().height() - tabBar);
    EXPECT_EQ(root->tableView()->superview(), root->view());

    // pushed deeper: the full height
    auto deeper = std::make_shared<DemoList>();
    // Pushed without animation, so the deeper list is on the stack before its view is loaded on
    // the next line.
    nav->pushViewController(deeper, false);
    deeper->view();
    EXPECT_EQ(deeper->tableView()->frame().height(), deeper->view()->bounds().height());

    // no navigation controller at all, inside a tab bar controller: shorter too
    auto alone = std::make_shared<DemoList>();
    auto tabs2 = std::make_shared<ui::TabBarController>();
    tabs2->setViewControllers({alone});
    alone->view();
    EXPECT_EQ(alone->tableView()->frame().height(), alone->view()->bounds().height() - tabs2->tabBar()->bounds().height());
}

TEST_F(RefreshingTableTest, TheSystemVersionDecidesTheAdjustments) {
    EXPECT_EQ(XHFoundationCommon::getAdapterHeight(), 0);
    auto nav = ui::NavigationController::withRoot(list);
    EXPECT_EQ(list->keepiOS7NewApiCharacter(), true);
    EXPECT_EQ(list->refreshControl()->getAdaptorHeight(), 64);

    // The version is changed on the shared device, so what is created from here on sees 6.1. The
    // list made next is in no tab bar controller, so the 44 points its table loses come from the
    // adapter height alone.
    ui::Device::currentDevice()->setSystemVersion("6.1");
    EXPECT_EQ(XHFoundationCommon::getAdapterHeight(), 44);
    auto old = std::make_shared<DemoList>();
    auto oldNav = ui::NavigationController::withRoot(old);
    old->view();
    EXPECT_EQ(old->tableView()->frame().height(), old->view()->bounds().height() - 44);
    EXPECT_EQ(old->refreshControl()->getAdaptorHeight(), 0);
    EXPECT_FALSE(old->validateSeparatorInset());
    // Raised before the last check, so that the false answer there comes from having no navigation
    // controller and not from version 6.1.
    ui::Device::currentDevice()->setSystemVersion("8.0");

    auto plain = std::make_shared<DemoList>();  // no navigation controller: no adaptor height
    EXPECT_EQ(plain->keepiOS7NewApiCharacter(), false);
}

// Follows the page number through a whole cycle: a refresh asks for page 0, two pulls past the end
// load pages 1 and 2 by themselves, the third only shows the button, and a tap on it moves on to
// page 3. Each load is ended before the next pull.
TEST_F(RefreshingTableTest, PagesCountFromARefreshAndTheThirdEndWaitsForATap) {
    auto nav = ui::NavigationController::withRoot(list);
    tabs->setViewControllers({nav});
    list->view();
    auto control = list->refreshControl();
    EXPECT_EQ(control->refreshView()->superview(), list->view());  // the header lies behind the table

    list->startPullDownRefreshing();
    EXPECT_EQ(list->pages, (std::vector<int64_t>{0}));
    EXPECT_EQ(list->dataSource().size(), 20u);
    list->endPullDownRefreshing();
    runFor(0.5);

    auto table = list->tableView();
    // Moves from 40 points above the end to 51 points past it, so the second offset crosses the
    // end. With content 880 high in bounds of 480, bottom is 400 and the offsets are 360 and 451.
    // bottom is worked out on each call because a loaded page makes the content longer.
    auto reachEnd = [&] {
        double bottom = table->contentSize().height - table->bounds().height();
        table->setContentOffset({0, bottom - 40});
        table->setContentOffset({0, bottom + 51});  // pulled past the end
    };
    reachEnd();
    EXPECT_EQ(list->pages, (std::vector<int64_t>{0, 1}));
    list->endLoadMoreRefreshing();
    reachEnd();
    EXPECT_EQ(list->pages, (std::vector<int64_t>{0, 1, 2}));
    list->endLoadMoreRefreshing();
    reachEnd();  // the third time: the footer waits
    EXPECT_EQ(list->pages.size(), 3u);
    EXPECT_FALSE(control->loadMoreView()->isHidden());
    EXPECT_EQ(control->loadMoreView()->loadMoreButton()->currentTitle(), "显示下20条");
    control->loadMoreView()->loadMoreButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(list->requestCurrentPage, 3);
    list->endLoadMoreRefreshing();

    list->startPullDownRefreshing();  // back to page 0
    EXPECT_EQ(list->requestCurrentPage, 0);
    // Back to 20 rows, however many pages were added, because loadDataSource clears the list for
    // page 0.
    EXPECT_EQ(list->dataSource().size(), 20u);
}

// Whatever is asked first, before the view has loaded, the screen ends with one table, on
// screen, and the refresh control watches that table.
struct FirstCallCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*first)(DemoList&);
    // googletest finds this function by argument lookup and prints the case's name in failure
    // messages in place of its raw bytes.
    friend void PrintTo(const FirstCallCase& c, std::ostream* os) { *os << c.name; }
};

// Uses WithParamInterface because the fixture already brings in the test base class; TestWithParam
// would add it a second time.
class RefreshingTableFirstCallTest : public RefreshingTableTest, public ::testing::WithParamInterface<FirstCallCase> {};

TEST_P(RefreshingTableFirstCallTest, OneTableWhateverFirst) {
    auto fresh = std::make_shared<DemoList>();
    auto nav = ui::NavigationController::withRoot(fresh);
    tabs->setViewControllers({nav});
    // Placing the list in its containers must not load the view, or the call under test would no
    // longer be the first.
    ASSERT_FALSE(fresh->isViewLoaded());
    GetParam().first(*fresh);
    auto table = fresh->tableView();
    EXPECT_EQ(table->superview(), fresh->view());
    int tables = 0;
    for (const auto& sub : fresh->view()->subviews())
        if (std::dynamic_pointer_cast<ui::TableView>(sub)) ++tables;
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(fresh->refreshControl()->scrollView(), table);
    // In the StartPullDown case this is the second start, and the count is still 20 and not 40,
    // since a load of page 0 replaces the rows.
    fresh->startPullDownRefreshing();
    EXPECT_EQ(table->numberOfRowsInSection(0), 20) << "the rows land in the table on screen";
}

// The empty first argument leaves the test names without a prefix. The names from the last lambda
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, RefreshingTableFirstCallTest,
                         ::testing::Values(FirstCallCase{"TableView", [](DemoList& l) { l.tableView(); }},
                                           FirstCallCase{"RefreshControl", [](DemoList& l) { l.refreshControl(); }},
                                           FirstCallCase{"StartPullDown", [](DemoList& l) { l.startPullDownRefreshing(); }},
                                           FirstCallCase{"View", [](DemoList& l) { l.view(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefreshingTableTest, TheEmotionScreenTitlesItself) {
    auto screen = std::make_shared<XHDisplayEmotionViewController>();
    screen->view();
    EXPECT_EQ(screen->title(), "表情");
}

// Rows are loaded by a direct call, and refreshControl() is called before the pull so that the
// control exists to follow it. The last offset, -139, lies 75 points beyond the 64 that the
// version test expects as adaptor height. The drag is not ended, so the picture shows the list
// while held down.
TEST_F(RefreshingTableTest, PaintsTheListPulledWithTheHeaderBehind) {
    auto nav = ui::NavigationController::withRoot(list);
    list->view();
    list->loadDataSource();
    list->refreshControl();
    auto table = list->tableView();
    table->beginDragging();
    table->setContentOffset({0, -30});
    table->setContentOffset({0, -64 - 75});
    spare_test::paint(*list->view(), env, "refreshing-table");
}

}  // namespace
