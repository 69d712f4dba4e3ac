/*
 * Drives a viewer that borrows image views from a screen, shows them as zoomable pages over the
 * window and hands them back on closing. The fixture puts three pictures in a strip; showing lifts
 * them out, a tap or a long enough drag sends them home, and the delegate is told which one was
 * current. A saved state for each picture carries its old superview, frame and transform across
 * the showing. Opening and closing are animated, so tests run the clock for 0.31 s before they
 * check a settled result.
 */
#include <gtest/gtest.h>

#include "app/spare/viewer/XHImageViewer.h"
#include "app/spare/viewer/XHViewState.h"
#include "platform/ui/app/Application.h"
#include "platform/ui/app/ApplicationDelegate.h"
#include "platform/ui/app/Screen.h"
#include "platform/ui/controller/ViewController.h"
#include "platform/ui/widgets/Label.h"
#include "tests/spare/SpareShots.h"

namespace {

class WindowDelegate : public ui::ApplicationDelegate {
public:
    std::shared_ptr<ui::Window> window() const override { return window_; }
    std::shared_ptr<ui::Window> window_;
};

// Records the reported pictures in order. It holds them strongly, so a test about lifetimes has to
// clear this list before the pictures can be freed.
class Listener : public XHImageViewerDelegate {
public:
    void imageViewerWillDismissWithSelectedView(XHImageViewer&, const std::shared_ptr<ui::ImageView>& view) override {
        told.push_back(view);
    }
    std::vector<std::shared_ptr<ui::ImageView>> told;
};

// A screen with three pictures in a strip, one of them turned, and a label among them.
class ImageViewerTest : public testenv::Test {
protected:
    // The viewer member is built before this runs, so it exists before there is a window. Its
    // initial frame therefore has to come from the screen.
    void SetUp() override {
        delegate->window_ = std::make_shared<ui::Window>();
        ui::Application::shared()->setDelegate(delegate);
        root = std::make_shared<ui::ViewController>();
        root->view()->setBackgroundColor(ui::Color::whiteColor());
        delegate->window_->setRootViewController(root);
        delegate->window_->makeKeyAndVisible();
        strip = std::make_shared<ui::View>(ui::Rect(10, 100, 300, 120));
        root->view()->addSubview(strip);
        const char* names[] = {"theme_channel_1.jpg", "theme_channel_2.jpg", "theme_channel_3.jpg"};
        for (int i = 0; i < 3; ++i) {
            // The pictures stand at x = 10, 105 and 200 inside the strip, 90 wide with gaps of 5.
            auto v = std::make_shared<ui::ImageView>(ui::Rect(10 + i * 95, 10, 90, 90));
            v->setImage(ui::Image::named(names[i]));
            v->setContentMode(ui::ContentMode::ScaleAspectFill);
            v->setClipsToBounds(true);
            v->setUserInteractionEnabled(true);  // tappable pictures, as a screen makes them
            strip->addSubview(v);
            pictures.push_back(v);
        }
        // Turned after its frame is set, because the frame of a rotated view is its bounding box
        // and no longer the plain 90 by 90 square.
        pictures[2]->setTransform(ui::AffineTransform::rotation(0.1));
        label = std::make_shared<ui::Label>(ui::Rect(0, 0, 10, 10));
        viewer->delegate = listener;
    }
    // The application object is shared between tests, so the delegate must not stay behind with
    // this test's window.
    void TearDown() override { ui::Application::shared()->setDelegate(nullptr); }

    // The index counts pictures, not entries of the passed list. The label in front is skipped, so
    // picture 1 is also page 1. On return the opening has finished.
    void open(size_t index) {
        viewer->showWithImageViews({label, pictures[0], pictures[1], pictures[2]}, pictures[index]);
        runFor(0.31);
    }
    // Checks that closing undid what showing did: parent, place, touch handling and the third
    // picture's rotation.
    void expectAllHome() {
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i]->superview(), strip) << i;
            ui::AffineTransform t = pictures[i]->transform();
            // The frame is compared with the transform switched off, since a rotation would
            // enlarge it. The transform is put back before the rotation check after the loop.
            pictures[i]->setTransform({});
            EXPECT_EQ(pictures[i]->frame(), ui::Rect(10 + i * 95.0, 10, 90, 90)) << i;
            pictures[i]->setTransform(t);
            EXPECT_TRUE(pictures[i]->isUserInteractionEnabled()) << i;
        }
        EXPECT_EQ(pictures[2]->transform(), ui::AffineTransform::rotation(0.1));
    }

    std::shared_ptr<WindowDelegate> delegate = std::make_shared<WindowDelegate>();
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::View> strip;
    std::vector<std::shared_ptr<ui::ImageView>> pictures;
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<XHImageViewer> viewer = XHImageViewer::init();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(ImageViewerTest, OpensPagesAndClosesWithATap) {
    EXPECT_EQ(viewer->frame(), ui::Screen::mainScreen()->bounds());
    EXPECT_TRUE(viewer->backgroundColor().isClear());
    viewer->showWithImageViews({label, pictures[0], pictures[1], pictures[2]}, pictures[1]);
    EXPECT_EQ(viewer->imgViews().size(), 3u);  // the label is skipped
    EXPECT_EQ(pictures[1]->superview(), delegate->window_);  // lifted into the window at once
    // The strip's origin (10, 100) plus the picture's (105, 10) gives (115, 110), so the picture
    // does not jump when it changes parent.
    EXPECT_EQ(pictures[1]->presentationFrame(), ui::Rect(115, 110, 90, 90));  // where it stood on screen
    EXPECT_FALSE(pictures[0]->isUserInteractionEnabled());
    runFor(0.31);

    auto scroll = viewer->scrollView();
    EXPECT_EQ(scroll->alpha(), 1);
    // Three pages of 320 make 960. The zero height leaves nothing to scroll vertically.
    EXPECT_EQ(scroll->contentSize(), ui::Size(960, 0));
    EXPECT_EQ(scroll->contentOffset(), ui::Point(320, 0));
    EXPECT_EQ(viewer->pageIndex(), 1);
    EXPECT_EQ(viewer->currentView(), pictures[1]);
    EXPECT_EQ(root->view()->transform(), ui::AffineTransform::scale(0.95, 0.95));
    // Relies on the pages being the scroll view's subviews in page order, so index 1 is the page
    // at x = 320.
    auto page = std::dynamic_pointer_cast<XHZoomingImageView>(scroll->subviews()[1]);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame(), ui::Rect(320, 0, 320, 568));
    EXPECT_EQ(page->imageView(), pictures[1]);
    ui::Size image = pictures[1]->image()->size();
    double h = image.height * 320 / image.width;
    EXPECT_NEAR(pictures[1]->frame().height(), h, 1e-9);  // fitted to the screen's width
    EXPECT_NEAR(page->containerView()->frame().y(), (568 - h) / 2, 1e-9);  // and centred

    // 640 / 320 is page 2, so closing must now concern the third picture and not the one the
    // viewer was opened with.
    scroll->setContentOffset({640, 0});  // paging sideways
    EXPECT_EQ(viewer->currentView(), pictures[2]);

    viewer->tappedScrollView();
    ASSERT_EQ(listener->told.size(), 1u);  // told first
    EXPECT_EQ(listener->told[0], pictures[2]);
    EXPECT_EQ(pictures[0]->superview(), strip);  // the others go back at once
    // The current picture stays in the window while it travels home, and goes back to the strip
    // when the animation ends.
    EXPECT_EQ(pictures[2]->superview(), delegate->window_);
    runFor(0.31);
    expectAllHome();
    EXPECT_FALSE(viewer->superview());
    EXPECT_EQ(root->view()->transform(), ui::AffineTransform());
    EXPECT_EQ(XHViewState::count(), 0u);  // the states went with the showing
}

TEST_F(ImageViewerTest, NothingToShowAndASelectionOutsideTheSet) {
    // The label is filtered out, which leaves an empty set just like the empty list below. In both
    // cases the viewer is not added to the window.
    viewer->showWithImageViews({label}, label);
    EXPECT_FALSE(viewer->superview());
    viewer->showWithImageViews({}, nullptr);
    EXPECT_FALSE(viewer->superview());

    // A full open and close first, so the next showing also proves that a used viewer can be shown
    // again.
    open(0);
    viewer->tappedScrollView();
    runFor(0.31);
    viewer->showWithImageViews({pictures[0], pictures[1]}, label);  // not one of the set: the first
    runFor(0.31);
    EXPECT_EQ(viewer->currentView(), pictures[0]);
    EXPECT_EQ(viewer->scrollView()->contentOffset(), ui::Point(0, 0));
}

TEST_F(ImageViewerTest, DraggingClosesFromHalfFadeAndComesBackBelowIt) {
    // a pan before the opening has finished does nothing
    viewer->showWithImageViews({pictures[0], pictures[1], pictures[2]}, pictures[0]);
    viewer->didPan(ui::GestureRecognizerState::Began, 0);
    EXPECT_FALSE(XHImageViewer::draggedView());
    runFor(0.31);

    // zoomed in: the pan never starts closing
    auto page = std::dynamic_pointer_cast<XHZoomingImageView>(viewer->scrollView()->subviews()[0]);
    ASSERT_TRUE(page);
    EXPECT_GT(page->scrollView()->maximumZoomScale(), 1);
    page->scrollView()->setZoomScale(2);
    EXPECT_TRUE(page->isViewing());
    // A drag of 150 would be more than enough to close at scale 1, so the zoom alone is what holds
    // it back here.
    viewer->didPan(ui::GestureRecognizerState::Began, 0);
    viewer->didPan(ui::GestureRecognizerState::Changed, 150);
    viewer->didPan(ui::GestureRecognizerState::Ended, 150);
    EXPECT_TRUE(listener->told.empty());
    EXPECT_EQ(viewer->scrollView()->alpha(), 1);
    // Back at scale 1 the page accepts the closing drag again, which the steps below need.
    page->scrollView()->setZoomScale(1);

    // 99 points: the background fades, and letting go reopens at the same page
    viewer->didPan(ui::GestureRecognizerState::Began, 0);
    EXPECT_EQ(XHImageViewer::draggedView(), pictures[0]);
    // The report comes at the start of the drag, before it is known whether the viewer closes. A
    // drag that ends in reopening has still been reported.
    EXPECT_EQ(listener->told.size(), 1u);  // told as the drag begins
    // The other pictures have already gone home, so reopening has to take them out of the strip
    // again.
    EXPECT_EQ(pictures[1]->superview(), strip);
    viewer->didPan(ui::GestureRecognizerState::Changed, -99);
    // Alpha is 1 − distance / 200, here 0.505, just above the closing limit. The scale is 1 −
    // distance / 1000, here 0.901. Both use the distance without its sign, while the translation
    // keeps it.
    EXPECT_NEAR(viewer->scrollView()->alpha(), 1 - 99.0 / 200, 1e-9);
    EXPECT_NEAR(pictures[0]->transform().a, 1 - 99.0 / 1000, 1e-9);
    EXPECT_EQ(pictures[0]->transform().ty, -99);
    viewer->didPan(ui::GestureRecognizerState::Ended, -99);
    EXPECT_FALSE(XHImageViewer::draggedView());
    runFor(0.31);
    EXPECT_TRUE(viewer->superview());
    EXPECT_EQ(viewer->currentView(), pictures[0]);
    // Three superviews up from a picture is its page, so this shows that all of them are back in
    // pages and not in the strip.
    for (const auto& p : pictures) EXPECT_TRUE(std::dynamic_pointer_cast<XHZoomingImageView>(p->superview()->superview()->superview()));

    // exactly 100 points (alpha 0.5) closes
    viewer->didPan(ui::GestureRecognizerState::Began, 0);
    // 1 − 100 / 200 is exactly 0.5, and the limit itself counts as closing. This drag goes down
    // where the last went up, so both directions are covered.
    viewer->didPan(ui::GestureRecognizerState::Changed, 100);
    viewer->didPan(ui::GestureRecognizerState::Ended, 100);
    runFor(0.31);
    EXPECT_FALSE(viewer->superview());
    expectAllHome();
}

TEST_F(ImageViewerTest, ClosingFreesTheViewerAndKeepsNoScreenAlive) {
    std::weak_ptr<XHImageViewer> weakViewer = viewer;
    std::weak_ptr<ui::View> weakStrip = strip;
    open(1);
    EXPECT_EQ(XHViewState::count(), 3u);
    viewer->tappedScrollView();
    runFor(0.31);
    // Drops the fixture's own reference. If the viewer's pages, gestures or finished animations
    // still held it strongly, the weak pointer would not expire.
    viewer.reset();
    EXPECT_TRUE(weakViewer.expired());

    // a screen that goes away while its states are taken is not kept by them
    auto another = XHImageViewer::init();
    // Takes the states without showing anything, so no closing animation is there to clear them.
    another->setImageViewsFromArray({pictures[0], pictures[1]});
    EXPECT_EQ(XHViewState::count(), 2u);
    strip->removeFromSuperview();
    strip.reset();
    pictures.clear();
    another.reset();
    // The list still holds the picture reported by the first closing. With it, the strong
    // references this test knows of are gone.
    listener->told.clear();
    EXPECT_TRUE(weakStrip.expired());
    EXPECT_EQ(XHViewState::count(), 0u);
}

TEST_F(ImageViewerTest, StatesAreKeptPerViewColourIsTakenAtTheFirstShowing) {
    auto a = XHViewState::viewStateForView(pictures[0]);
    EXPECT_EQ(a, XHViewState::viewStateForView(pictures[0]));
    EXPECT_NE(a, XHViewState::viewStateForView(pictures[1]));
    // Fills the first picture's state from the third picture: the values come from the argument,
    // not from the view the state was looked up for.
    a->setStateWithView(*pictures[2]);
    EXPECT_EQ(a->frame, ui::Rect(200, 10, 90, 90));  // untransformed
    EXPECT_EQ(a->transform, ui::AffineTransform::rotation(0.1));
    EXPECT_EQ(a->superview.lock(), strip);
    EXPECT_EQ(pictures[2]->transform(), ui::AffineTransform::rotation(0.1));  // given back

    open(0);
    EXPECT_EQ(viewer->scrollView()->backgroundColor(), ui::Color::white(0.1, 1));
    // The viewer itself stays clear whatever colour it is given. The scroll view was made at the
    // first showing and keeps its colour, so red does not appear at the second one either.
    viewer->setBackgroundColor(ui::Color::red());
    EXPECT_TRUE(viewer->backgroundColor().isClear());
    viewer->tappedScrollView();
    runFor(0.31);
    open(0);
    EXPECT_EQ(viewer->scrollView()->backgroundColor(), ui::Color::white(0.1, 1));  // kept from its making
}

TEST_F(ImageViewerTest, ZoomLimitsAndCentringFollowTheImage) {
    auto page = XHZoomingImageView::initWithFrame(ui::Rect(0, 0, 320, 568));
    page->setImage(ui::Image::filled({200, 100}, 1, ui::Color::blue()));
    page->imageDidChange();
    // 200 by 100 fitted to a width of 320 is 160 high, which leaves (568 − 160) / 2 = 204 above
    // it. The largest zoom, 568 / 160 = 3.55, is where the picture fills the height.
    EXPECT_EQ(page->imageView()->frame(), ui::Rect(0, 0, 320, 160));
    EXPECT_EQ(page->containerView()->frame().origin, ui::Point(0, 204));
    EXPECT_EQ(page->scrollView()->minimumZoomScale(), 1);
    EXPECT_NEAR(page->scrollView()->maximumZoomScale(), 568.0 / 160, 1e-9);
    EXPECT_FALSE(page->isViewing());

    page->setImage(ui::Image::filled({100, 400}, 1, ui::Color::red()));  // observed: fitted again
    // A tall image is limited by the height instead: 568 / 400 = 1.42 gives a width of 142, and
    // (320 − 142) / 2 = 89 centres it.
    EXPECT_NEAR(page->imageView()->frame().width(), 142, 1e-9);
    EXPECT_NEAR(page->containerView()->frame().x(), 89, 1e-9);
}

TEST_F(ImageViewerTest, PaintsTheScreenOpenAndClosing) {
    spare_test::paint(*delegate->window_, env, "image-viewer-screen");
    open(1);
    spare_test::paint(*delegate->window_, env, "image-viewer-open");
    viewer->didPan(ui::GestureRecognizerState::Began, 0);
    // A drag of 80 leaves alpha at 0.6, so letting go reopens the viewer instead of closing it.
    viewer->didPan(ui::GestureRecognizerState::Changed, 80);
    spare_test::paint(*delegate->window_, env, "image-viewer-dragged");
    viewer->didPan(ui::GestureRecognizerState::Ended, 80);
    runFor(0.31);
}

}  // namespace
