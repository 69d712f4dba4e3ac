/*
 * Checks the emotion picker panel: its layout, how emotions are split into pages, its painted
 * result and how taps reach the delegate. Sets plays both data source and delegate, so a test
 * fills its list, builds the panel with panel() and later reads the recorded events. The grid has
 * one section for each page, so an emotion's number is the section times the page size plus the
 * row. The panel takes up changes to the list on reloadData, while a tap on a set's button
 * switches sets and pages directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/chatkit/XHEmotionCollectionViewCell.h"
#include "app/chatkit/XHEmotionManagerView.h"
#include "platform/ui/app/Device.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/chatkit/ChatKitFixture.h"

namespace {

using chatkittest::ChatKitTest;

// Paths have the form name:number, so a recorded event tells both the set and the emotion's place
// in it, counted over all pages.
XHEmotionManagerPtr makeSet(const std::string& name, int count) {
    auto set = std::make_shared<XHEmotionManager>();
    set->emotionName = name;
    for (int i = 0; i < count; ++i) {
        auto e = std::make_shared<XHEmotion>();
        e->emotionPath = name + ":" + std::to_string(i);
        set->emotions.push_back(e);
    }
    return set;
}

// Answers the panel's questions from one list and writes down its calls as text, which lets a test
// compare the latest event with a plain string.
struct Sets : XHEmotionManagerViewDataSource, XHEmotionManagerViewDelegate {
    std::vector<XHEmotionManagerPtr> sets;
    std::vector<std::string> events;
    XHEmotionManagerPtr emotionManagerForColumn(long column) override {
        // The sign is tested before the cast to an unsigned type, where -1 would turn into a huge
        // number. A column outside the list gives null.
        return column >= 0 && static_cast<size_t>(column) < sets.size() ? sets[static_cast<size_t>(column)] : nullptr;
    }
    std::vector<XHEmotionManagerPtr> emotionManagersAtManager() override { return sets; }
    long numberOfEmotionManagers() override { return static_cast<long>(sets.size()); }
    void didSelecteEmotion(const XHEmotionPtr& e, const ui::IndexPath& p) override {
        // The row is the place within a page while the path counts through the whole set, so the
        // two differ from the second page on.
        events.push_back("emotion " + e->emotionPath + " @" + std::to_string(p.row));
    }
    void didSelectEmotionStoreButton(const std::shared_ptr<ui::Button>&) override { events.push_back("send"); }
};

class XHEmotionManagerViewTest : public ChatKitTest {
protected:
    std::shared_ptr<XHEmotionManagerView> panel(double width, const std::shared_ptr<Sets>& sets, double height = 216) {
        // The window is at least 320 points wide and grows with wider panels, so a 768-point
        // tablet panel fits in it too.
        window->setFrame(ui::Rect(0, 0, std::max(width, 320.0), 568));
        // The panel sits at the bottom of the 568-point window: with the default height of 216 its
        // top is at 352.
        auto view = XHEmotionManagerView::initWithFrame(ui::Rect(0, 568 - height, width, height));
        view->setDelegate(sets);
        view->setDataSource(sets);
        window->addSubview(view);
        view->layoutIfNeeded();
        // The grid is laid out separately after the panel, so its sections, frames and cells can
        // be read as soon as this helper returns.
        view->emotionCollectionView()->layoutIfNeeded();
        return view;
    }
};

TEST_F(XHEmotionManagerViewTest, PartsAndTheirFrames) {
    auto sets = std::make_shared<Sets>();
    sets->sets = {makeSet("经典", 62)};
    auto view = panel(320, sets);
    EXPECT_EQ(view->backgroundColor(), ui::Color::white(0.961));
    // The three parts stack without gaps: 142 for the grid, 38 for the page control and 36 for the
    // section bar make the panel's 216 points.
    EXPECT_EQ(view->emotionCollectionView()->frame(), ui::Rect(0, 0, 320, 142));
    EXPECT_EQ(view->emotionPageControl()->frame(), ui::Rect(0, 142, 320, 38));
    EXPECT_EQ(view->emotionSectionBar()->frame(), ui::Rect(0, 180, 320, 36));
    EXPECT_EQ(view->emotionSectionBar()->backgroundColor(), ui::Color::white(0.886));
    auto send = view->emotionSectionBar()->storeManagerItemButton();
    ASSERT_TRUE(send);
    EXPECT_EQ(send->frame(), ui::Rect(270, 0, 40, 36));
    EXPECT_EQ(send->titleForState(ui::ControlState::Normal), "发送");
    // Tag 0 is also the index of the first set, which is why tapping send chooses that set as
    // well.
    EXPECT_EQ(send->tag(), 0);
    auto scroll = view->emotionSectionBar()->sectionBarScrollView();
    EXPECT_EQ(scroll->frame(), ui::Rect(0, 0, 280, 36));
    // The scroll view holds one button for each set, and the send button is not among them.
    ASSERT_EQ(scroll->subviews().size(), 1u);
    EXPECT_EQ(scroll->subviews()[0]->frame(), ui::Rect(0, 0, 40, 36));
}

TEST_F(XHEmotionManagerViewTest, PageCounts) {
    struct Case {
        int emotions;
        bool tablet;
        long pages;
        bool hidden;
    };
    // A phone page holds 24 emotions and a tablet page 30. A full page adds no empty one after it
    // (48 gives 2), one emotion more opens a new page (25 gives 2, 31 gives 2), and 62 splits into
    // 24, 24 and 14. With a single page the indicator is hidden.
    const std::vector<Case> cases = {{24, false, 1, true}, {25, false, 2, false}, {62, false, 3, false},
                                     {48, false, 2, false}, {30, true, 1, true},  {31, true, 2, false}};
    for (const auto& c : cases) {
        // The idiom is set before the panel is built, because the page size depends on it.
        ui::Device::currentDevice()->setUserInterfaceIdiom(c.tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
        auto sets = std::make_shared<Sets>();
        sets->sets = {makeSet("a", c.emotions)};
        double width = c.tablet ? 768 : 320;
        auto view = panel(width, sets, c.tablet ? 264 : 216);
        auto grid = view->emotionCollectionView();
        EXPECT_EQ(view->emotionPageControl()->numberOfPages(), c.pages) << c.emotions;
        EXPECT_EQ(view->emotionPageControl()->isHidden(), c.hidden) << c.emotions;
        // The grid's content ends on a whole page, so paging and the indicator agree.
        EXPECT_DOUBLE_EQ(grid->contentSize().width, width * c.pages) << c.emotions;
        // The panel leaves the window before the next case, so the panels do not pile up there.
        view->removeFromSuperview();
    }
    // The device object is shared, so the phone idiom is put back for whatever test runs next.
    ui::Device::currentDevice()->setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

// One section a page: every page keeps the 15-point insets at both sides and holds its eight
// columns of three between them, the last page as wide as the others.
TEST_F(XHEmotionManagerViewTest, PagesAreGridsOfEightByThreeWithinTheInsets) {
    struct Case {
        double width;
        long emotion;
        ui::Point origin;
    };
    // Eight columns of 35 take 280 points and the insets 30. At width 320 that leaves 10 points
    // for seven gaps, at 375 it leaves 65.
    const double gap320 = 10.0 / 7, gap375 = 65.0 / 7;  // what eight columns leave between the insets
    // Emotions run down a column before moving right, so number 3 starts the second column. Rows
    // are 46 points apart: 15, 61, 107. Number 61 is on the third page at place 13, which is
    // column 4, row 1, hence 640 + 15 + 4 columns and y 61. Number 24 opens the second page at 320
    // + 15, or 375 + 15 at the greater width.
    const std::vector<Case> cases = {
        {320, 0, {15, 15}},   {320, 1, {15, 61}},    {320, 2, {15, 107}},
        {320, 3, {15 + 35 + gap320, 15}},            {320, 23, {15 + 7 * (35 + gap320), 107}},
        {320, 24, {335, 15}}, {320, 61, {640 + 15 + 4 * (35 + gap320), 61}},
        {375, 0, {15, 15}},   {375, 3, {15 + 35 + gap375, 15}},
        {375, 23, {15 + 7 * (35 + gap375), 107}},    {375, 24, {390, 15}},
    };
    for (double width : {320.0, 375.0}) {
        auto sets = std::make_shared<Sets>();
        sets->sets = {makeSet("a", 62)};
        auto view = panel(width, sets);
        auto grid = view->emotionCollectionView();
        // A wrong section count ends the test here, before the index paths below ask for sections
        // that do not exist.
        ASSERT_EQ(grid->numberOfSections(), 3);
        EXPECT_EQ(grid->numberOfItemsInSection(0), 24);
        // The third page gets what two full pages leave over: 62 - 48 = 14.
        EXPECT_EQ(grid->numberOfItemsInSection(2), 14);
        EXPECT_DOUBLE_EQ(grid->contentSize().width, 3 * width);
        auto at = [](long emotion) { return ui::IndexPath{emotion / 24, emotion % 24}; };
        for (const auto& c : cases) {
            if (c.width != width) continue;
            ui::Rect f = grid->frameForItemAtIndexPath(at(c.emotion));
            EXPECT_NEAR(f.origin.x, c.origin.x, 1e-6) << width << " emotion " << c.emotion;
            EXPECT_NEAR(f.origin.y, c.origin.y, 1e-3) << width << " emotion " << c.emotion;
            EXPECT_EQ(f.size, ui::Size(35, 35));
        }
        // Every emotion of page p lies inside page p, 15 points in from its sides; a full
        // page's outer columns touch those insets.
        for (long i = 0; i < 62; ++i) {
            ui::Rect f = grid->frameForItemAtIndexPath(at(i));
            long page = i / 24;
            EXPECT_GE(f.minX(), page * width + 15 - 1e-6) << i;
            EXPECT_LE(f.maxX(), (page + 1) * width - 15 + 1e-6) << i;
            // The lowest row starts at 107 and is 35 high, so it ends exactly at the grid's height
            // of 142.
            EXPECT_LE(f.maxY(), 142) << i;
        }
        // Place 21 is the top of the eighth column (21 / 3 = 7, counting from 0). 45 is the same
        // place one page on.
        EXPECT_NEAR(grid->frameForItemAtIndexPath(at(21)).maxX(), width - 15, 1e-6);
        EXPECT_NEAR(grid->frameForItemAtIndexPath(at(45)).maxX(), 2 * width - 15, 1e-6);
        view->removeFromSuperview();
    }
}

// The picker as the chat shows it, painted: the first and last columns of a page stand clear
// of the panel's sides.
TEST_F(XHEmotionManagerViewTest, PaintedPageKeepsItsSideInsets) {
    auto sets = std::make_shared<Sets>();
    sets->sets = {makeSet("a", 62)};
    // Solid red pictures make the emotions easy to find by colour in the rendered image.
    for (auto& e : sets->sets[0]->emotions)
        e->emotionConverPhoto = ui::Image::draw({30, 30}, 2, [](ui::GraphicsContext& g) {
            g.setFillColor(ui::Color::rgb(220, 40, 40));
            g.fillRect(ui::Rect(0, 0, 30, 30));
        });
    auto view = panel(320, sets);
    view->reloadData();
    window->layoutIfNeeded();
    auto image = ui::Renderer::render(*view, 2);
    ASSERT_TRUE(image);
    std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
    EXPECT_TRUE(image->writePNG(dir + "/emotion_picker.png"));
    auto red = [&](double x, double y) {
        // The image is drawn at scale 2, so a position in points is doubled to get its pixel.
        ui::Color c = image->colorAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
        return c.r > 0.7 && c.g < 0.3;
    };
    // Inked x range of the first row of emotions.
    double first = -1, last = -1;
    // Half a point is one pixel at this scale, so the scan looks at every column of the image. The
    // line at y 30 crosses the middle of the first row's pictures, which reach from 15 to 45.
    for (double x = 0; x < 320; x += 0.5)
        if (red(x, 30)) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_NEAR(first, 15, 0.6);
    // The last column starts at 15 + 245 + 10 = 270 and its picture is 30 wide, so the red ends
    // near 300. That is further from the side than the inset requires, because the cell is 5
    // points wider than its picture.
    EXPECT_GE(320 - last, 15);
    EXPECT_FALSE(red(5, 30));
    EXPECT_FALSE(red(318, 30));
}

TEST_F(XHEmotionManagerViewTest, SetsSendAndTaps) {
    auto sets = std::make_shared<Sets>();
    sets->sets = {makeSet("经典", 62), makeSet("动物", 10)};
    auto view = panel(320, sets);
    auto grid = view->emotionCollectionView();
    auto bar = view->emotionSectionBar();
    ASSERT_EQ(bar->sectionBarScrollView()->subviews().size(), 2u);
    EXPECT_EQ(bar->sectionBarScrollView()->contentSize(), ui::Size(80, 36));

    // Page 3 of the first set, then the second set: the indicator goes back to the first page,
    // the grid stays where it was.
    grid->setContentOffset({640, 0});
    // Setting the offset does not make the grid glide, so the end-of-glide call is made by hand.
    // The page follows from the offset: 640 / 320 = 2, counted from 0.
    view->scrollViewDidEndDecelerating(*grid);
    EXPECT_EQ(view->emotionPageControl()->currentPage(), 2);
    ASSERT_TRUE(ui::TouchSimulator::tap(bar->sectionBarScrollView()->subviews()[1]));
    EXPECT_EQ(view->selectedIndex(), 1);
    EXPECT_EQ(view->emotionPageControl()->currentPage(), 0);
    EXPECT_EQ(view->emotionPageControl()->numberOfPages(), 1);
    EXPECT_EQ(grid->numberOfSections(), 1);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 10);

    // A tap on an emotion hands over the chosen set's emotion.
    grid->setContentOffset({0, 0});
    // The grid is laid out again after the jump, so there are cells at the new place for the tap
    // to hit.
    grid->layoutIfNeeded();
    ui::Rect item = grid->frameForItemAtIndexPath({0, 4});
    // Converting to a null view gives window coordinates, which is what the tap on the window
    // needs.
    ui::Point inWindow = grid->convertPointToView({item.midX(), item.midY()}, nullptr);
    ASSERT_TRUE(ui::TouchSimulator::tap(window, inWindow));
    ASSERT_FALSE(sets->events.empty());
    EXPECT_EQ(sets->events.back(), "emotion 动物:4 @4");
    auto cell = std::dynamic_pointer_cast<XHEmotionCollectionViewCell>(grid->cellForItemAtIndexPath({0, 4}));
    ASSERT_TRUE(cell);
    // The cell must hold the very object from the second set, so a cell left over from the first
    // set would fail here.
    EXPECT_EQ(cell->emotion(), sets->sets[1]->emotions[4]);
    EXPECT_EQ(cell->emotionImageView()->frame(), ui::Rect(0, 0, 30, 30));

    // The send button is also the first set's button: it chooses that set, then sends.
    ASSERT_TRUE(ui::TouchSimulator::tap(bar->storeManagerItemButton()));
    // The set changes from 1 to 0, and the section counts below show that the grid was reloaded
    // along with it.
    EXPECT_EQ(view->selectedIndex(), 0);
    EXPECT_EQ(sets->events.back(), "send");
    EXPECT_EQ(grid->numberOfSections(), 3);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 24);

    // An emotion of a later page hands over that page's emotion.
    grid->setContentOffset({320, 0});
    grid->layoutIfNeeded();
    item = grid->frameForItemAtIndexPath({1, 5});
    inWindow = grid->convertPointToView({item.midX(), item.midY()}, nullptr);
    ASSERT_TRUE(ui::TouchSimulator::tap(window, inWindow));
    // Section 1, row 5 is emotion 24 + 5 = 29 of the set. The event shows both numbers, so a panel
    // that ignored the section would report 5 in the path.
    EXPECT_EQ(sets->events.back(), "emotion 经典:29 @5");
}

TEST_F(XHEmotionManagerViewTest, EmptySourceLeavesThePanelAsItWas) {
    auto sets = std::make_shared<Sets>();
    auto view = panel(320, sets);
    EXPECT_EQ(view->emotionPageControl()->numberOfPages(), 0);
    EXPECT_TRUE(view->emotionSectionBar()->sectionBarScrollView()->subviews().empty());
    // Changing the list does not reach the panel by itself; the reload on the next line is what
    // brings the five emotions in.
    sets->sets = {makeSet("a", 5)};
    view->reloadData();
    EXPECT_EQ(view->emotionCollectionView()->numberOfItemsInSection(0), 5);
    sets->sets.clear();
    view->reloadData();  // nothing to show: the old content stays
    EXPECT_EQ(view->emotionSectionBar()->sectionBarScrollView()->subviews().size(), 1u);
    // A set button whose tag is past the sets is ignored.
    auto stray = view->emotionSectionBar()->createdButton();
    stray->setTag(9);
    // The stray button is not placed in the bar, so its click handler is called directly. With the
    // list now empty, tag 9 matches no set.
    view->emotionSectionBar()->sectionButtonClicked(stray);
    EXPECT_TRUE(sets->events.empty());
}

}  // namespace
