/*
 * Checks how a table view asks for heights and cells, reuses cells, applies row updates, and
 * handles swipes, taps and scrolling to a row. Rows is data source and delegate in one, backed by
 * a vector of strings, and logs height and cell requests in a single list so their order can be
 * compared. The fixture offers 40 rows of 60 points in a table 568 high, and the tests lay it out
 * before they act. For an update the data has to change first and the table be told second,
 * because the table checks the announced rows against the data source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/control/Button.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::IndexPath;
using ui::Rect;

class Cell : public ui::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    // Shows that a cell went through the reuse path rather than being newly made.
    int reused = 0;
    void prepareForReuse() override {
        // The base class does its own reset first; the override only adds the counting.
        TableViewCell::prepareForReuse();
        ++reused;
    }
};

// Rows of a list; logs every height question and every cell it fills.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::vector<std::string> items;
    // Entries look like h3 and cell3. The two kinds start with different letters, so tests can
    // tell them apart by prefix.
    std::vector<std::string> log;
    std::vector<IndexPath> committed;
    // One height for all rows. A change takes effect when the table asks again, which a reload
    // makes it do.
    double height = 60;

    long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(items.size()); }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, IndexPath p) override {
        log.push_back(std::string("h").append(std::to_string(p.row)));
        return height;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, IndexPath p) override {
        log.push_back("cell" + std::to_string(p.row));
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        // The new cell carries the identifier used for the dequeue above; with another one it
        // would not be found for reuse later.
        if (!cell) cell = std::make_shared<Cell>(ui::TableViewCell::Style::Default, "row");
        // Set on each fill, since a reused cell still shows the text of its former row.
        cell->setText(items[p.row]);
        return cell;
    }
    // Lets each row be swiped to show its delete button.
    bool canEditRowAtIndexPath(ui::TableView&, IndexPath) override { return true; }
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, IndexPath p) override {
        if (style != ui::TableViewCellEditingStyle::Delete) return;
        committed.push_back(p);
        // The item goes before the table is told. In the other order the table would expect 39
        // rows while the source still had 40, the kind of mismatch that the update cases below
        // expect to be reported as an error.
        items.erase(items.begin() + p.row);
        table.deleteRowsAtIndexPaths({p}, ui::TableViewRowAnimation::Fade);
    }
};

class TableViewTest : public testenv::Test {
protected:
    // Forces no layout, so a test can swap the data source first or count the very first requests.
    void SetUp() override {
        window->makeKeyAndVisible();
        for (int i = 0; i < 40; ++i) rows->items.push_back("row " + std::to_string(i));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
    }
    // Index of the first log entry that starts with `prefix` at or after `from`.
    static size_t firstOf(const std::vector<std::string>& log, const std::string& prefix, size_t from = 0) {
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0) return i;
        // No match gives the size of the log. Callers can test for that, or use the result as the
        // end of a slice.
        return log.size();
    }
    // The start must not lie beyond the end of the log, since it is added to the begin iterator.
    static size_t countOf(const std::vector<std::string>& log, const std::string& prefix, size_t from = 0) {
        return std::count_if(log.begin() + from, log.end(), [&](auto& s) { return s.rfind(prefix, 0) == 0; });
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(Rect(0, 0, 320, 568));
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, AsksEveryHeightBeforeTheFirstCellOnLayoutAndOnReload) {
    table->layoutIfNeeded();
    auto& log = rows->log;
    size_t firstCell = firstOf(log, "cell");
    ASSERT_LT(firstCell, log.size());
    EXPECT_EQ(countOf(log, "h"), 40u);
    // The slice ends at the first cell request. Finding all 40 heights in it, with 40 in the whole
    // log, means none was asked for later or twice.
    EXPECT_EQ(countOf(std::vector<std::string>(log.begin(), log.begin() + firstCell), "h"), 40u);
    EXPECT_EQ(countOf(log, "cell"), 10u);  // 568 / 60 rounded up
    EXPECT_EQ(table->contentSize().height, 40 * 60);

    // Heights are not cached: a reload asks them all again, still before any cell.
    size_t mark = log.size();
    rows->height = 100;
    table->reloadData();
    EXPECT_EQ(countOf(log, "h", mark), 40u);
    EXPECT_LT(firstOf(log, "h", mark), firstOf(log, "cell", mark));
    // The slice from the mark to the first new cell request holds just the reload's height
    // questions.
    EXPECT_EQ(countOf(std::vector<std::string>(log.begin() + mark, log.begin() + firstOf(log, "cell", mark)), "h"), 40u);
    EXPECT_EQ(table->contentSize().height, 40 * 100);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), Rect(0, 300, 320, 100));
}

TEST_F(TableViewTest, ScrollingReusesCellsByIdentifier) {
    table->layoutIfNeeded();
    // Collects the distinct cells seen on screen, so a cell that serves several rows in turn
    // counts once.
    std::set<ui::TableViewCell*> made;
    for (auto& c : table->visibleCells()) made.insert(c.get());
    for (int step = 1; step <= 20; ++step) {
        // Twenty steps of 90 points end at 1800, the top of row 30. That is still within the
        // largest offset, 2400 - 568 = 1832.
        table->setContentOffset({0, step * 90.0});
        for (auto& c : table->visibleCells()) made.insert(c.get());
    }
    // Scrolling 30 rows down never needed more than a screen's worth of cells (plus one).
    EXPECT_LE(made.size(), 11u);
    auto p = table->indexPathsForVisibleRows().front();
    EXPECT_EQ(p.row, 30);
    EXPECT_EQ(table->cellForRowAtIndexPath(p)->text(), "row 30");
    int reused = 0;
    // The cast is valid because Rows creates each of its cells as a Cell.
    for (auto& c : table->visibleCells()) reused += std::static_pointer_cast<Cell>(c)->reused;
    EXPECT_GT(reused, 0);
}

// A reload gives every row on screen the cell it had, so a button under a finger that has not
// lifted yet is still the button of that row when it does.
TEST_F(TableViewTest, AReloadGivesEachRowBackItsOwnCell) {
    struct Pressable : Rows {
        int pressed = -1;
        std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, IndexPath p) override {
            auto cell = Rows::cellForRowAtIndexPath(table, p);
            // A cell that comes back for reuse already has its button; without this check it would
            // gain another on each fill.
            if (cell->contentView()->subviews().empty()) {
                auto button = std::make_shared<ui::Button>(Rect(10, 10, 100, 40));
                cell->contentView()->addSubview(button);
                // The cell owns the button and the button keeps the action, so a strong pointer
                // here would form a cycle and the cell would never be freed.
                std::weak_ptr<ui::TableViewCell> weak = cell;
                int* pressedRow = &pressed;
                button->addAction(
                    "press",
                    [weak, pressedRow](const std::shared_ptr<ui::Control>&) {
                        // The row is read from the tag at the time of the press, so a cell that
                        // has moved to another row reports its present one.
                        if (auto c = weak.lock()) *pressedRow = static_cast<int>(c->tag());
                    },
                    ui::ControlEvent::TouchUpInside);
            }
            // Outside the check for a new button, because a reused cell must get the number of its
            // new row too.
            cell->setTag(p.row);
            return cell;
        }
    };
    auto s = std::make_shared<Pressable>();
    s->items = rows->items;
    // Replaced before the first layout, so all cells come from Pressable. The delegate is still
    // rows, which goes on giving heights of 60.
    table->setDataSource(s);
    table->layoutIfNeeded();
    std::vector<ui::TableViewCell*> before;
    for (auto& c : table->visibleCells()) before.push_back(c.get());

    // Row 2 covers y from 120 to 180 and its button y from 130 to 170, so (50, 150) lands on the
    // button.
    auto finger = ui::TouchSimulator::touchDown(window, {50, 2 * 60 + 30});
    table->reloadData();
    std::vector<ui::TableViewCell*> after;
    for (auto& c : table->visibleCells()) after.push_back(c.get());
    // Compares addresses in order: each row must have the very same cell object, not merely one
    // that looks alike.
    EXPECT_EQ(after, before);
    ui::TouchSimulator::touchUp(window, finger);
    // The press counts only if the button that took the touch down is still in place for the lift.
    EXPECT_EQ(s->pressed, 2);
}

struct UpdateCase {
    const char* name;
    // Changes the items behind the table's back; update then announces rows to the table,
    // truthfully or not.
    std::function<void(std::vector<std::string>&)> changeData;
    std::function<fnd::MaybeError(ui::TableView&)> update;
    // False when the announced rows do not add up. Inserting one row into 40 calls for 41, so if
    // the source still has 40 the table must return an error.
    bool consistent;
    // The count in the data source after the change, which the table must show even when the
    // update is refused.
    long rowsAfter;
};

// What the test list shows of a case.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class TableUpdateTest : public TableViewTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(TableUpdateTest, KeepsCountsConsistent) {
    const auto& c = GetParam();
    // The table has to know the 40 old rows before the data changes, or it would have no earlier
    // count to check the update against.
    table->layoutIfNeeded();
    c.changeData(rows->items);
    auto error = c.update(*table);
    EXPECT_EQ(!error.has_value(), c.consistent) << c.name;
    // Either way the table shows what the data source has.
    EXPECT_EQ(table->numberOfRowsInSection(0), c.rowsAfter) << c.name;
    // The content size shows that the heights were worked out again for the new count, not just
    // the number of rows.
    EXPECT_EQ(table->contentSize().height, c.rowsAfter * 60.0) << c.name;
    for (auto& p : table->indexPathsForVisibleRows())
        EXPECT_EQ(table->cellForRowAtIndexPath(p)->text(), rows->items[p.row]) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Updates, TableUpdateTest,
    ::testing::Values(
        UpdateCase{"insert at the top", [](auto& d) { d.insert(d.begin(), "new"); },
                   [](ui::TableView& t) { return t.insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None); },
                   true, 41},
        UpdateCase{"append at the bottom", [](auto& d) { d.push_back("last"); },
                   [](ui::TableView& t) { return t.insertRowsAtIndexPaths({{0, 40}}, ui::TableViewRowAnimation::None); },
                   true, 41},
        UpdateCase{"delete two visible rows", [](auto& d) { d.erase(d.begin() + 1, d.begin() + 3); },
                   [](ui::TableView& t) {
                       // Both paths use the numbering from before the deletion, matching the
                       // erased range of items 1 and 2.
                       return t.deleteRowsAtIndexPaths({{0, 1}, {0, 2}}, ui::TableViewRowAnimation::Bottom);
                   },
                   true, 38},
        UpdateCase{"insert and delete in one batch",
                   [](auto& d) {
                       d.erase(d.begin());
                       // The position counts after the removal, so x ends up at index 4 of the
                       // final list, the same index the batch announces for the insertion.
                       d.insert(d.begin() + 4, "x");
                   },
                   [](ui::TableView& t) {
                       t.beginUpdates();
                       t.deleteRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::Fade);
                       t.insertRowsAtIndexPaths({{0, 4}}, ui::TableViewRowAnimation::Fade);
                       // The batch is judged as a whole here: 40 - 1 + 1 = 40 rows.
                       return t.endUpdates();
                   },
                   true, 40},
        UpdateCase{"insert announced but data unchanged", [](auto&) {},
                   [](ui::TableView& t) { return t.insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None); },
                   false, 40},
        UpdateCase{"data shrank but nothing deleted", [](auto& d) { d.pop_back(); },
                   [](ui::TableView& t) { return t.insertRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::None); },
                   false, 39}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.name, 24); });

TEST_F(TableViewTest, SwipeToDeleteShowsTheDeleteTitleAndCommits) {
    table->layoutIfNeeded();
    // Holds on to the cell so that its delete button can be reached after the swipe.
    auto cell = table->cellForRowAtIndexPath({0, 2});
    ASSERT_TRUE(cell);
    // Starts at y 150, the middle of row 2, near the right side so there is room to move left.
    ui::TouchSimulator::swipe(window, {250, 2 * 60 + 30}, ui::SwipeDirectionLeft);
    // Gives the delete button time to slide in before it is checked and tapped.
    runFor(0.5);
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->deleteConfirmationButton()->currentTitle(), "删除");
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), (IndexPath{0, 2}));
    // The tap leads to commitEditingStyle in Rows, which removes the item and then deletes the row
    // from the table.
    ASSERT_TRUE(ui::TouchSimulator::tap(cell->deleteConfirmationButton()));
    runFor(0.5);
    ASSERT_EQ(rows->committed.size(), 1u);
    EXPECT_EQ(rows->committed[0], (IndexPath{0, 2}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 39);
    // The rows below moved up by one, so index 2 now shows what used to be row 3.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->text(), "row 3");
}

TEST_F(TableViewTest, TapSelectsARowAndTheDelegateHearsIt) {
    struct Selecting : Rows {
        std::vector<IndexPath> selected;
        void didSelectRowAtIndexPath(ui::TableView& t, IndexPath p) override {
            selected.push_back(p);
            // Deselects from inside the callback, so the table has to cope with its selection
            // being cleared while it is still reporting it.
            t.deselectRowAtIndexPath(p, true);
        }
    };
    auto s = std::make_shared<Selecting>();
    s->items = rows->items;
    table->setDataSource(s);
    // Selection is reported to the delegate, so replacing the data source alone would leave the
    // new object uninformed.
    table->setDelegate(s);
    table->layoutIfNeeded();
    // Row 5 covers y from 300 to 360, and the tap lands at 310.
    ASSERT_TRUE(ui::TouchSimulator::tap(window, {100, 5 * 60 + 10}));
    runFor(0.5);
    ASSERT_EQ(s->selected.size(), 1u);
    EXPECT_EQ(s->selected[0], (IndexPath{0, 5}));
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, ScrollToRowPlacesItAtTopMiddleOrBottom) {
    table->layoutIfNeeded();
    // Not animated, so the offset can be read straight away without running the loop.
    table->scrollToRowAtIndexPath({0, 20}, ui::TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 1200);
    table->scrollToRowAtIndexPath({0, 20}, ui::TableViewScrollPosition::Bottom, false);
    // Row 20 ends at 21 * 60 = 1260, and that edge is lined up with the bottom of the 568-point
    // view.
    EXPECT_EQ(table->contentOffset().y, 1260 - 568);
    table->scrollToRowAtIndexPath({0, 39}, ui::TableViewScrollPosition::Top, false);
    // Row 39 starts at 2340, but an offset that large would show empty space below the content, so
    // it stops at 1832.
    EXPECT_EQ(table->contentOffset().y, 2400 - 568);  // clamped to the end
}

}  // namespace
