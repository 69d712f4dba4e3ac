/*
 * Swipes and taps a picture carousel that shows any number of pictures with just three image
 * views. The fixture shares one picture array with the carousel, so a test can change the array
 * behind its back. After a swipe has settled, the shown picture must be in the middle view, the
 * dots must give its index and the scroll offset must rest one page in, ready for a swipe either
 * way. The fixture's direction flag has to match the carousel before a swipe or a check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/YVCycleScrollview.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;

class TapRecorder : public YVCycleScrollViewDelegate {
public:
    std::vector<int64_t> taps;
    void cycleScrollView(YVCycleScrollview&, int64_t index) override { taps.push_back(index); }
};

class CycleScrollviewTest : public testenv::Test {
protected:
    // Keeps the array in the fixture as well as handing it to the carousel, so later edits through
    // `pictures` reach the same vector. The default frame spans y 100 to 260 in the window, which
    // the tap test relies on.
    void make(size_t count, int64_t direction = YVCycleScrollview::kHorizontal, Rect frame = Rect(0, 100, 320, 160)) {
        pictures = std::make_shared<std::vector<ui::ImagePtr>>();
        const ui::Color colours[] = {ui::Color::red(), ui::Color::green(), ui::Color::blue()};
        for (size_t i = 0; i < count; ++i) pictures->push_back(ui::Image::filled({32, 16}, 1, colours[i % 3]));
        carousel = YVCycleScrollview::initWithFrame(frame, direction, pictures);
        carousel->setDelegate(taps);
        window->makeKeyAndVisible();
        window->addSubview(carousel);
    }
    // "<" shows the next picture (the finger moves left or up), ">" the previous.
    void swipe(char way) {
        const Rect f = carousel->frame();
        const ui::Point mid{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
        const bool vertical = verticalCarousel;
        // The finger starts at mid - d and ends at mid + d, so it travels 0.75 of the page. For
        // '<' on a width of 320, d is -120 and the drag runs from x 280 to x 40.
        const double d = (way == '<' ? -1 : 1) * 0.375 * (vertical ? f.size.height : f.size.width);
        const ui::Point from = vertical ? ui::Point{mid.x, mid.y - d} : ui::Point{mid.x - d, mid.y};
        const ui::Point to = vertical ? ui::Point{mid.x, mid.y + d} : ui::Point{mid.x + d, mid.y};
        ui::TouchSimulator::drag(window, {from, to}, 0.15);
        // Leaves time for the page to settle and the views to be refilled before anything is
        // checked.
        runFor(2);
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void expectShowing(size_t index) {
        auto views = carousel->imageViews();
        ASSERT_EQ(views.size(), 3u);
        EXPECT_EQ(views[1]->image(), (*pictures)[index]);
        EXPECT_EQ(carousel->pageControl()->currentPage(), long(index));
        const Rect f = carousel->frame();
        // One page along the scroll direction: (320, 0) for a horizontal carousel 320 wide, (0,
        // 160) for a vertical one 160 high.
        const ui::Point middle = verticalCarousel ? ui::Point{0, f.size.height} : ui::Point{f.size.width, 0};
        EXPECT_EQ(carousel->scrollView()->contentOffset(), middle);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    YVCycleScrollview::Pictures pictures;
    std::shared_ptr<YVCycleScrollview> carousel;
    std::shared_ptr<TapRecorder> taps = std::make_shared<TapRecorder>();
    bool verticalCarousel = false;
};

TEST_F(CycleScrollviewTest, BuildsThreeViewsOnItsBoundsWithDotsAlongTheBottom) {
    make(3);
    EXPECT_EQ(carousel->scrollView()->frame(), Rect(0, 0, 320, 160));
    EXPECT_EQ(carousel->scrollView()->contentSize(), (ui::Size{960, 160}));
    EXPECT_EQ(carousel->pageControl()->frame(), Rect(0, 130, 320, 30));
    EXPECT_EQ(carousel->pageControl()->numberOfPages(), 3);
    EXPECT_FALSE(carousel->pageControl()->isUserInteractionEnabled());
    auto views = carousel->imageViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]->frame(), Rect(0, 0, 320, 160));
    EXPECT_EQ(views[2]->frame(), Rect(640, 0, 320, 160));
    // Before the first picture comes the last one: the left view holds index 2 and the right view
    // index 1.
    EXPECT_EQ(views[0]->image(), (*pictures)[2]);
    EXPECT_EQ(views[2]->image(), (*pictures)[1]);
    expectShowing(0);
}

TEST_F(CycleScrollviewTest, SwipesWrapAroundWhateverTheNumberOfPictures) {
    struct Case {
        size_t count;
        int64_t direction;
        Rect frame;
        std::string swipes;
        std::vector<size_t> shown;  // after each swipe
    };
    // With two pictures the left and right neighbours are the same picture, and with one all three
    // views are alike, yet paging must still work. The height of 150.7 checks that a page size
    // that is not whole still comes to rest exactly on the middle page. There "<<<>" goes from 0
    // to 1, 2, back to 0, then to 2.
    const std::vector<Case> cases{
        {3, YVCycleScrollview::kHorizontal, Rect(0, 100, 320, 160), "<<<", {1, 2, 0}},
        {3, YVCycleScrollview::kHorizontal, Rect(0, 100, 320, 160), "><", {2, 0}},
        {2, YVCycleScrollview::kHorizontal, Rect(0, 100, 320, 160), "<<>", {1, 0, 1}},
        {1, YVCycleScrollview::kHorizontal, Rect(0, 100, 320, 160), "<><", {0, 0, 0}},
        {3, YVCycleScrollview::kVertical, Rect(0, 100, 320, 150.7), "<<<>", {1, 2, 0, 2}},
        {2, YVCycleScrollview::kVertical, Rect(0, 100, 320, 160), "<>", {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pictures, swipes " + c.swipes);
        // Set before swipe() and expectShowing(), which both read it to choose the axis.
        verticalCarousel = c.direction == YVCycleScrollview::kVertical;
        // The new carousel goes into the same window, so the one from the case before is taken out
        // first.
        if (carousel) carousel->removeFromSuperview();
        make(c.count, c.direction, c.frame);
        for (size_t i = 0; i < c.swipes.size(); ++i) {
            swipe(c.swipes[i]);
            expectShowing(c.shown[i]);
        }
    }
}

TEST_F(CycleScrollviewTest, TapReportsTheShownIndexAndNothingMovesByItself) {
    make(3);
    swipe('>');
    expectShowing(2);
    ui::TouchSimulator::tap(window, {160, 180});
    runFor(1);
    EXPECT_EQ(taps->taps, (std::vector<int64_t>{2}));
    // Half a minute without touches would expose any timed paging.
    runFor(30);
    expectShowing(2);
}

TEST_F(CycleScrollviewTest, ReplacedPictureShowsAfterRefresh) {
    make(3);
    swipe('<');
    expectShowing(1);
    auto fresh = ui::Image::filled({32, 16}, 1, ui::Color::black());
    (*pictures)[1] = fresh;
    // The array is changed in place, so the carousel is told to read it again.
    carousel->refreshScrollView();
    EXPECT_EQ(carousel->imageViews()[1]->image(), fresh);
}

TEST_F(CycleScrollviewTest, AShortenedArrayShowsNothingInsteadOfFailing) {
    make(3);
    // The swipe now leads to index 1 of an array with one entry. The middle view stays empty,
    // while the dots still move to 1 as they would with three pictures.
    pictures->resize(1);
    swipe('<');
    auto views = carousel->imageViews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_FALSE(views[1]->image());
    EXPECT_EQ(carousel->pageControl()->currentPage(), 1);

    // No pictures at all (or no array): an empty carousel that still answers taps.
    for (auto none : {std::make_shared<std::vector<ui::ImagePtr>>(), YVCycleScrollview::Pictures()}) {
        // Placed at y 300, clear of the first carousel, which ends at 260. The drag at y 380
        // therefore lands on the empty one.
        auto empty = YVCycleScrollview::initWithFrame(Rect(0, 300, 320, 160), YVCycleScrollview::kHorizontal, none);
        empty->setDelegate(taps);
        window->addSubview(empty);
        ui::TouchSimulator::drag(window, {{300, 380}, {60, 380}}, 0.15);
        runFor(2);
        EXPECT_EQ(empty->pageControl()->numberOfPages(), 0);
        for (auto& v : empty->imageViews()) EXPECT_FALSE(v->image());
        empty->removeFromSuperview();
    }
}

}  // namespace
