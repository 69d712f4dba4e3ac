/*
 * Checks where a flow layout puts the items of a collection view, how many cells it asks for, and
 * how its offset and selection behave. Grid is both data source and delegate, and records the cell
 * requests and the selections. The fixture lays out a 320 by 200 collection in a window before
 * each test. A test then changes the item count or the layout and calls reloadData before it looks
 * at the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/scroll/CollectionView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::IndexPath;
using ui::Rect;

class Grid : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    long items = 30;
    // Counts cell requests, including those met by a reused cell, because it rises before the
    // dequeue.
    int made = 0;
    std::vector<IndexPath> selected;
    long numberOfItemsInSection(ui::CollectionView&, long) override { return items; }
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& c, IndexPath p) override {
        ++made;
        return c.dequeueReusableCellWithReuseIdentifier("XHEmotionCollectionViewCellIdentifier", p);
    }
    void didSelectItemAtIndexPath(ui::CollectionView&, IndexPath p) override { selected.push_back(p); }
};

class CollectionViewTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        ui::CollectionViewFlowLayout layout;
        layout.itemSize = {60, 60};
        layout.sectionInset = {10, 10, 10, 10};
        collection = std::make_shared<ui::CollectionView>(Rect(0, 0, 320, 200), layout);
        // The identifier must equal the one Grid dequeues with, and the class is registered before
        // the layout that asks for the first cells.
        collection->registerClass<ui::CollectionViewCell>("XHEmotionCollectionViewCellIdentifier");
        collection->setDataSource(grid);
        collection->setDelegate(grid);
        window->addSubview(collection);
        collection->layoutIfNeeded();
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<Grid> grid = std::make_shared<Grid>();
    std::shared_ptr<ui::CollectionView> collection;
};

TEST_F(CollectionViewTest, FlowLayoutSpreadsFullRowsAndKeepsTheDefaultSpacing) {
    // 300 points of line: four items of 60 with at least 10 between; full rows are spread out.
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 0}), Rect(10, 10, 60, 60));
    // Five items would need 5 * 60 + 4 * 10 = 340 points, so four fit. The 60 points left over
    // make three gaps of 20, and the fourth item starts at 10 + 3 * 80 = 250.
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 3}), Rect(250, 10, 60, 60));
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 4}), Rect(10, 80, 60, 60));
    // The last row (items 28, 29) keeps the minimum spacing.
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 29}), Rect(80, 500, 60, 60));
    // 30 items in fours make 8 rows: 10 + 8 * 60 + 7 * 10 + 10 = 570.
    EXPECT_EQ(collection->contentSize(), (ui::Size{320, 570}));
    EXPECT_EQ(grid->made, 12);  // three visible rows
}

TEST_F(CollectionViewTest, ReloadKeepsTheOffsetAndTapsSelect) {
    // Within range: the content is 570 high and the view 200, so offsets up to 370 are valid.
    collection->setContentOffset({0, 200});
    collection->reloadData();
    EXPECT_EQ(collection->contentOffset().y, 200);
    grid->items = 4;
    collection->reloadData();
    // Four items fill a single row, so the content is 10 + 60 + 10 = 80 high, less than the view.
    EXPECT_EQ(collection->contentOffset().y, 0);  // less content: pulled back inside
    // Item 1 covers x from 90 to 150 and y from 10 to 70.
    ASSERT_TRUE(ui::TouchSimulator::tap(window, {120, 40}));
    ASSERT_EQ(grid->selected.size(), 1u);
    EXPECT_EQ(grid->selected[0], (IndexPath{0, 1}));
}

TEST_F(CollectionViewTest, HorizontalPagingLayout) {
    // A fresh layout without the insets from SetUp, so the first column starts at 0.
    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
    layout.itemSize = {80, 80};
    layout.minimumLineSpacing = 0;
    layout.minimumInteritemSpacing = 0;
    collection->setCollectionViewLayout(layout);
    collection->setPagingEnabled(true);
    collection->reloadData();
    // Two items per column (200 high), fifteen columns of 80.
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 1}), Rect(0, 120, 80, 80));  // spread over 200
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 2}), Rect(80, 0, 80, 80));
    EXPECT_EQ(collection->contentSize().width, 15 * 80);
}

}  // namespace
