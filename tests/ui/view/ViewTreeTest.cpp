/*
 * Exercises the view tree and what surrounds it: autoresizing, subview order, hit testing,
 * coordinate conversion, observable values, application events and windows, and layout driven by a
 * constraint. Tests build small trees, often with local View subclasses that record callbacks,
 * change one thing and compare the outcome. Frame changes take effect at once, whereas
 * layoutSubviews and the push registration answer wait for the next turn, which the tests bring
 * about with runFor(0). What happens before and after that call is therefore part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/app/Application.h"
#include "platform/ui/touch/TapGestureRecognizer.h"
#include "platform/ui/view/Observable.h"
#include "platform/ui/view/View.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

class ViewTreeTest : public testenv::Test {};

// Compares with a tolerance of 1e-9 because scaling, rotation and proportional margins go through
// floating point and need not give the exact decimal value.
void expectRectNear(Rect a, Rect b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
    EXPECT_NEAR(a.width(), b.width(), 1e-9);
    EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

TEST_F(ViewTreeTest, AutoresizingFollowsSuperviewSizeChange) {
    struct Case {
        const char* name;
        uint32_t mask;
        // The parent grows by 80 across and 100 down. What is flexible takes the growth: width
        // becomes 100 + 80 = 180, a flexible left margin 10 + 80 = 90, a flexible top margin 20 +
        // 100 = 120.
        Rect expected;  // child at (10, 20, 100, 50) in 320×480 grown to 400×580
    } cases[] = {
        {"none", ui::AutoresizingNone, {10, 20, 100, 50}},
        {"width", ui::AutoresizingFlexibleWidth, {10, 20, 180, 50}},
        {"height", ui::AutoresizingFlexibleHeight, {10, 20, 100, 150}},
        {"left margin", ui::AutoresizingFlexibleLeftMargin, {90, 20, 100, 50}},
        {"top margin", ui::AutoresizingFlexibleTopMargin, {10, 120, 100, 50}},
        {"bottom margin only", ui::AutoresizingFlexibleBottomMargin, {10, 20, 100, 50}},
        // Both margins share the growth in proportion to their sizes (10 : 210).
        {"both margins", ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin,
         {10 + 80.0 * 10 / 220, 20, 100, 50}},
        {"width and height", ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight, {10, 20, 180, 150}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case, so no resize carries over into the next one.
        auto parent = std::make_shared<View>(Rect(0, 0, 320, 480));
        auto child = std::make_shared<View>(Rect(10, 20, 100, 50));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(Rect(0, 0, 400, 580));
        expectRectNear(child->frame(), c.expected);
    }
}

TEST_F(ViewTreeTest, AutoresizingCascadesAndLayoutRunsAfterwardOnTheNextTurn) {
    struct Recording : View {
        using View::View;
        std::vector<Rect> seen;
        // Notes the first subview's frame at the time of the pass, which shows whether
        // autoresizing was already done. The view must have a subview before a pass runs, since
        // front() on an empty list is undefined.
        void layoutSubviews() override { seen.push_back(subviews().front()->frame()); }
    };
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto middle = std::make_shared<Recording>(Rect(0, 0, 320, 480));
    middle->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    auto leaf = std::make_shared<View>(Rect(0, 430, 320, 50));
    leaf->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    root->addSubview(middle);
    middle->addSubview(leaf);
    // Runs the pass caused by building the tree; its entry is then cleared so that `seen` counts
    // just what the resize causes.
    runFor(0);
    middle->seen.clear();

    // The 88 extra points travel down two levels: the middle view's height goes from 480 to 568,
    // and the leaf's flexible top margin from 430 to 518.
    root->setFrame(Rect(0, 0, 320, 568));
    EXPECT_EQ(leaf->frame(), Rect(0, 518, 320, 50));  // the base layout is immediate
    EXPECT_TRUE(middle->seen.empty());               // layoutSubviews waits for the pass
    runFor(0);
    ASSERT_EQ(middle->seen.size(), 1u);
    EXPECT_EQ(middle->seen[0], Rect(0, 518, 320, 50));
    // More time without a change must bring no second pass.
    runFor(1);
    EXPECT_EQ(middle->seen.size(), 1u);
}

TEST_F(ViewTreeTest, SubviewOrderAndMoveCallbacks) {
    struct Tracking : View {
        using View::View;
        // Has to be set before the view enters a window, because the callbacks write through it
        // unchecked.
        std::vector<std::string>* log = nullptr;
        std::string name;
        // Called before the change with the window to come; null means the view is leaving.
        void willMoveToWindow(const std::shared_ptr<ui::Window>& w) override {
            log->push_back(name + (w ? " will enter" : " will leave"));
        }
        // By now window() already gives the new state, so it tells entering from leaving.
        void didMoveToWindow() override { log->push_back(name + (window() ? " entered" : " left")); }
    };
    std::vector<std::string> log;
    auto window = std::make_shared<ui::Window>();
    auto a = std::make_shared<Tracking>(), b = std::make_shared<Tracking>();
    a->log = b->log = &log;
    a->name = "a";
    b->name = "b";
    auto c = std::make_shared<View>(), d = std::make_shared<View>();
    // Done while `a` has no window, so it logs nothing; `b` gets its callbacks when `a` joins the
    // window.
    a->addSubview(b);
    window->addSubview(a);
    window->addSubview(c);
    // Index 0 is the back of the stack and the end of the list is the front.
    window->insertSubview(d, 0);
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{d, a, c}));
    // `d` is already a subview here, so it is moved and not listed twice.
    window->insertSubviewAbove(d, c);
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{a, c, d}));
    window->insertSubviewBelow(d, a);
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{d, a, c}));
    window->bringSubviewToFront(d);
    // From d, a, c: bringing `d` to the front gives a, c, d, and sending `c` to the back gives c,
    // a, d.
    window->sendSubviewToBack(c);
    EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{c, a, d}));
    EXPECT_EQ(b->window(), window);
    // `b` stays a child of `a` but loses its window along with it.
    a->removeFromSuperview();
    EXPECT_EQ(b->window(), nullptr);
    EXPECT_EQ(a->superview(), nullptr);
    // The whole subtree gets the "will" calls, parent first, before the first "did" call is made.
    EXPECT_EQ(log, (std::vector<std::string>{"a will enter", "b will enter", "a entered", "b entered", "a will leave",
                                             "b will leave", "a left", "b left"}));
    // A view cannot be put inside its own subtree.
    b->addSubview(a);
    // The call is refused quietly: `a` keeps having no superview, and no cycle arises.
    EXPECT_EQ(a->superview(), nullptr);
    c->setTag(7);
    EXPECT_EQ(window->viewWithTag(7), c);
    EXPECT_EQ(window->viewWithTag(8), nullptr);
}

// Callers often pass an entry of the very list that changes (subviews().front()); the view
// must not read it after the list moved it.
TEST_F(ViewTreeTest, ReorderingAndRemovingByAReferenceIntoTheirOwnListIsSafe) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    std::vector<std::shared_ptr<View>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(std::make_shared<View>(Rect(0, 0, 10, 10)));
        // Tags identify the views later, once the test has dropped its own pointers.
        children.back()->setTag(i);
        parent->addSubview(children.back());
    }
    children.clear();  // the parent's list holds the only references
    parent->bringSubviewToFront(parent->subviews().front());
    parent->sendSubviewToBack(parent->subviews().back());
    // The order of tags runs 0 1 2, then 1 2 0, then back to 0 1 2, and moving the entry at index
    // 1 to the front ends in 0 2 1.
    parent->bringSubviewToFront(parent->subviews()[1]);
    std::vector<int> tags;
    for (const auto& v : parent->subviews()) tags.push_back(static_cast<int>(v->tag()));
    EXPECT_EQ(tags, (std::vector<int>{0, 2, 1}));

    parent->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer&) {}));
    // The same situation for recognisers: the argument refers to the list entry being erased, and
    // that entry holds the last reference.
    parent->removeGestureRecognizer(parent->gestureRecognizers().front());
    EXPECT_TRUE(parent->gestureRecognizers().empty());
}

TEST_F(ViewTreeTest, HitTestingSkipsHiddenNonInteractiveAndOutOfBoundsViews) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
    auto back = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto hidden = std::make_shared<View>(Rect(0, 0, 100, 100));
    hidden->setHidden(true);
    auto inert = std::make_shared<View>(Rect(100, 0, 100, 100));
    inert->setUserInteractionEnabled(false);
    auto inertChild = std::make_shared<View>(Rect(0, 0, 50, 50));
    inert->addSubview(inertChild);
    auto clipped = std::make_shared<View>(Rect(0, 200, 100, 100));
    clipped->setClipsToBounds(true);
    auto sticking = std::make_shared<View>(Rect(50, 50, 100, 100));  // half outside `clipped`
    // Covers (50, 250) to (150, 350) in the window, while its superview ends at (100, 300).
    clipped->addSubview(sticking);
    auto transparent = std::make_shared<View>(Rect(0, 0, 20, 20));
    transparent->setAlpha(0);
    // Answers nullptr for any point. As the topmost view it covers the window, so each expected
    // hit below also shows that a null answer sends the search on to the siblings behind.
    struct PassThrough : View {
        using View::View;
        std::shared_ptr<View> hitTest(Point, const ui::Event*) override { return nullptr; }
    };
    auto overlay = std::make_shared<PassThrough>(Rect(0, 0, 320, 480));
    window->addSubview(back);
    // Added from back to front, so `back` is asked last. The ViewPtr conversions give the braced
    // list one element type.
    for (auto& v : {ui::ViewPtr(hidden), ui::ViewPtr(inert), ui::ViewPtr(clipped), ui::ViewPtr(transparent),
                    ui::ViewPtr(overlay)})
        window->addSubview(v);

    struct Case {
        Point p;
        ui::ViewPtr expected;
    } cases[] = {
        {{50, 50}, back},         // hidden view lets it through
        {{10, 10}, back},         // fully transparent view too
        {{120, 20}, back},        // not interactive, children included
        {{75, 275}, sticking},    // the part inside its superview
        {{125, 325}, back},       // the part outside the superview's bounds
        {{400, 10}, nullptr},     // outside the window
    };
    for (auto& c : cases) {
        // Puts the point into a failure message, since the loop shares one expectation between the
        // cases.
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(window->hitTest(c.p, nullptr), c.expected);
    }
}

TEST_F(ViewTreeTest, ConvertsRectsAcrossTransformedAndScrolledParents) {
    auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 480));
    auto scaled = std::make_shared<View>(Rect(100, 100, 100, 100));
    scaled->setTransform(ui::AffineTransform::scale(2, 2));  // about its centre (150,150)
    // Each side doubles around (150, 150): 100 points to either side gives 50 to 250.
    EXPECT_EQ(scaled->frame(), Rect(50, 50, 200, 200));
    auto scrolled = std::make_shared<View>(Rect(10, 10, 80, 80));
    scrolled->setBounds(Rect(0, 30, 80, 80));  // content shifted up by 30
    auto leaf = std::make_shared<View>(Rect(5, 40, 10, 10));
    window->addSubview(scaled);
    scaled->addSubview(scrolled);
    scrolled->addSubview(leaf);

    // leaf's origin in scaled: (10+5, 10+40-30) = (15, 20) → window: 50 + 2·15, 50 + 2·20
    expectRectNear(leaf->convertRectToView(leaf->bounds(), nullptr), Rect(80, 90, 20, 20));
    // The same rectangle taken the other way, by naming the window and then by passing nullptr for
    // it; both must undo the scale and the scroll offset.
    expectRectNear(window->convertRectToView(Rect(80, 90, 20, 20), leaf), leaf->bounds());
    expectRectNear(leaf->convertRectFromView(Rect(80, 90, 20, 20), nullptr), leaf->bounds());

    auto rotatedParent = std::make_shared<View>(Rect(200, 300, 100, 50));
    rotatedParent->setTransform(ui::AffineTransform::rotation(M_PI / 2));
    window->addSubview(rotatedParent);
    // A quarter turn about the centre (250, 325): the 100×50 box stands up as 50×100.
    expectRectNear(rotatedParent->frame(), Rect(225, 275, 50, 100));
    // The two views sit in different branches, so the point has to go up through one set of
    // transforms and down through the other. The round trip must end where it began.
    Point p = rotatedParent->convertPointToView({0, 0}, leaf);
    Point back = leaf->convertPointToView(p, rotatedParent);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    // The corner lies at (-50, -25) from the centre; a quarter turn takes (x, y) to (-y, x), so
    // (25, -50), and adding (250, 325) gives (275, 275).
    Point inWindow = rotatedParent->convertPointToView({0, 0}, nullptr);
    EXPECT_NEAR(inWindow.x, 275, 1e-9);  // the top-left corner turned to the top-right
    EXPECT_NEAR(inWindow.y, 275, 1e-9);
}

TEST_F(ViewTreeTest, FramesKeepTheirExactValues) {
    // Numbers such as 0.1 have no exact binary form, so a frame worked out again from a centre and
    // half a size could differ in its last bits. That is why EXPECT_EQ is used here and not
    // expectRectNear.
    auto v = std::make_shared<View>(Rect(0.1, 44.3, 342.5859375, 17.7));
    EXPECT_EQ(v->frame(), Rect(0.1, 44.3, 342.5859375, 17.7));
    v->setFrame(Rect(13.3, 0.7, 0.3, 100.9));
    EXPECT_EQ(v->frame(), Rect(13.3, 0.7, 0.3, 100.9));
}

TEST_F(ViewTreeTest, ObservableDeliversAfterChangeAndStopsWhenObserverGoes) {
    ui::Observable<double> offset(0);
    std::vector<std::pair<double, double>> seen;
    // Observers get the new value first and the old one second. The starting value is not
    // delivered, so the first entry is {5, 0}. The observation lasts until the token is reset.
    auto token = offset.observe([&](const double& n, const double& o) {
        EXPECT_EQ(offset.get(), n);  // the new value is in place during delivery
        seen.emplace_back(n, o);
    });
    offset.set(5);
    struct Owner {
        int calls = 0;
    };
    auto owner = std::make_shared<Owner>();
    // The owner is handed to the callback as an argument, so the lambda need not capture it; a
    // captured shared_ptr would keep the owner alive and the observation with it.
    offset.observe<Owner>(owner, [](Owner& o, const double&, const double&) { ++o.calls; });
    offset.set(7);
    owner.reset();
    offset.set(9);  // the gone owner is skipped and dropped
    // The one left is the observer held by `token`.
    EXPECT_EQ(offset.observerCount(), 1u);
    token.reset();
    offset.set(11);
    // There is no entry for 11, because the token was reset before that change.
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{5, 0}, {7, 5}, {9, 7}}));

    // A token outliving its observable is harmless.
    ui::ObservationToken late;
    {
        ui::Observable<int> shortLived;
        // The token is declared outside the block, so the observable is destroyed first and the
        // reset below comes after it.
        late = shortLived.observe([](const int&, const int&) {});
    }
    late.reset();
}

// Writes a short word for each application event into `log`, so a test can compare the full order
// of events, and keeps the device token it was given.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    std::vector<std::string> log;
    fnd::Data token;
    bool didFinishLaunchingWithOptions(ui::Application&, const fnd::Dictionary&) override {
        log.push_back("launch");
        return true;
    }
    void willResignActive(ui::Application&) override { log.push_back("resign"); }
    void didBecomeActive(ui::Application&) override { log.push_back("active"); }
    void didEnterBackground(ui::Application&) override { log.push_back("background"); }
    void willEnterForeground(ui::Application&) override { log.push_back("foreground"); }
    void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const fnd::Data& t) override {
        log.push_back("token");
        token = t;
    }
    void didFailToRegisterForRemoteNotificationsWithError(ui::Application&, const fnd::Error&) override {
        log.push_back("token failed");
    }
};

TEST_F(ViewTreeTest, ApplicationLifeCycleWindowsAndPushRegistration) {
    auto app = ui::Application::shared();
    auto delegate = std::make_shared<RecordingDelegate>();
    app->setDelegate(delegate);
    app->launch();
    app->enterBackground();
    app->enterForeground();
    // Sets what a later registration will answer; setting it adds nothing to the log by itself.
    app->setDeviceToken({1, 2, 3});
    app->registerForRemoteNotificationTypes(ui::RemoteNotificationTypeBadge | ui::RemoteNotificationTypeAlert);
    EXPECT_EQ(delegate->log.back(), "active");  // the token comes on the next turn
    runFor(0);
    // launch() accounts for the first two entries, enterBackground() for "resign" and
    // "background", and enterForeground() for "foreground" and "active".
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground",
                                                       "active", "token"}));
    EXPECT_EQ(delegate->token, (fnd::Data{1, 2, 3}));
    // From here a registration is answered with the error, although a device token is still set
    // from before.
    app->setRemoteRegistrationError(fnd::Error(3010, "push", "no push here"));
    app->registerForRemoteNotificationTypes(ui::RemoteNotificationTypeSound);
    runFor(0);
    EXPECT_EQ(delegate->log.back(), "token failed");

    auto main = std::make_shared<ui::Window>();
    auto alert = std::make_shared<ui::Window>();
    alert->setWindowLevel(ui::WindowLevelAlert);
    // The alert window is shown first and still ends up last in the list, which shows that level
    // outranks the order of showing. The key window goes by the latest call instead, so `main` has
    // it.
    alert->makeKeyAndVisible();
    main->makeKeyAndVisible();
    EXPECT_EQ(app->windows(), (std::vector<ui::WindowPtr>{main, alert}));  // by level
    EXPECT_EQ(app->keyWindow(), main);
    alert->makeKeyWindow();
    // Removing the key window hands the key role back to the remaining one.
    app->removeWindow(alert);
    EXPECT_EQ(app->keyWindow(), main);
    EXPECT_TRUE(main->isKeyWindow());
}

}  // namespace

namespace {

TEST_F(ViewTreeTest, ConstraintConstantDrivesTheNextLayoutPass) {
    struct Bar : View {
        using View::View;
        std::shared_ptr<ui::LayoutConstraint> bottom;
        std::shared_ptr<View> bar = std::make_shared<View>(Rect(0, 0, 320, 44));
        // The bar's position is worked out here from the constant, so `bottom` must be set before
        // the first pass runs. In a host 480 high, a constant of 0 puts the bar at 480 - 44 = 436,
        // and 216 puts it at 220.
        void layoutSubviews() override {
            bar->setFrame(Rect(0, bounds().height() - 44 - bottom->constant(), 320, 44));
        }
    };
    auto host = std::make_shared<Bar>(Rect(0, 0, 320, 480));
    host->addSubview(host->bar);
    host->bottom = std::make_shared<ui::LayoutConstraint>(host->bar, ui::LayoutConstraint::Attribute::Bottom, 0);
    host->addConstraint(host->bottom);
    runFor(0);
    EXPECT_EQ(host->bar->frame().y(), 436);
    // No layout is asked for explicitly: changing the constant is enough to get the host a pass on
    // the next turn.
    host->bottom->setConstant(216);
    runFor(0);
    EXPECT_EQ(host->bar->frame().y(), 220);

    // Inside an animation block the pass moves the bar smoothly.
    host->bottom->setConstant(0);
    // layoutIfNeeded() runs the pass within the block, so the bar's new frame is set while the
    // animation is being collected. Left to the next turn, the change would fall outside it.
    View::animate(0.25, [&] { host->layoutIfNeeded(); });
    // The frame holds the final value at once; the presentation frame still starts from 220 and
    // arrives after the 0.25 s.
    EXPECT_EQ(host->bar->frame().y(), 436);
    EXPECT_EQ(host->bar->presentationFrame().y(), 220);
    runFor(0.3);
    EXPECT_EQ(host->bar->presentationFrame().y(), 436);
}

}  // namespace
