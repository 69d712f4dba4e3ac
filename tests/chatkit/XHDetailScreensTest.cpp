/*
 * Checks the chat's detail screens for text, photo, video and location, the base view and
 * navigation controllers, the map annotation and the photo picker helper. A test builds a message,
 * hands it to a screen with setMessage and reads back the views the screen made. Where appearing
 * or leaving matters, show pushes the screen onto a navigation stack in a window, and runFor lets
 * the resulting work and animations happen. The picker tests reuse that window with a host screen
 * that can present. The camera, photo library and URL session are shared objects, so a test sets
 * them up before the code that reads them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/chatkit/XHAnnotation.h"
#include "app/chatkit/XHBaseNavigationController.h"
#include "app/chatkit/XHBaseViewController.h"
#include "app/chatkit/XHDisplayLocationViewController.h"
#include "app/chatkit/XHDisplayMediaViewController.h"
#include "app/chatkit/XHDisplayTextViewController.h"
#include "app/chatkit/XHMessage.h"
#include "app/chatkit/XHPhotographyHelper.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UrlSession.h"
#include "platform/media/movie/MoviePlayerController.h"
#include "platform/media/photos/Camera.h"
#include "platform/media/photos/PhotoLibrary.h"
#include "platform/ui/control/BarButtonItem.h"
#include "platform/ui/input/TextView.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/view/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/media/MovieClipWriter.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Holds the window as a member, so it lives through the whole test body while screens are pushed,
// popped and drawn in it.
class XHDetailScreensTest : public testenv::Test {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }
    // The screen on top of a navigation stack in the window.
    std::shared_ptr<XHBaseNavigationController> show(const std::shared_ptr<ui::ViewController>& screen) {
        // A plain root sits below the screen under test, so a caller can pop that screen again.
        // The video test relies on this to make its screen disappear.
        auto root = std::make_shared<XHBaseViewController>();
        auto nav = XHBaseNavigationController::withRoot(root);
        window->setRootViewController(nav);
        // The root settles before the push. The longer run after the push gives the new screen
        // time to appear, lay out and start whatever it plays.
        runFor(0.1);
        nav->pushViewController(screen, false);
        runFor(1);
        return nav;
    }
    void shoot(const std::string& name) {
        auto image = ui::Renderer::render(*window);
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // remaining checks.
        ASSERT_TRUE(image);
        // The picture goes to the directory named by CHATKIT_SHOTS when that variable is set, and
        // otherwise to the test environment's root.
        std::string dir = std::getenv("CHATKIT_SHOTS") ? std::getenv("CHATKIT_SHOTS") : env.root();
        EXPECT_TRUE(image->writePNG(dir + "/" + name + ".png"));
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(XHDetailScreensTest, BarButtonStylesPickTheirPictureAndKeepTheBlock) {
    struct Case {
        int64_t style;
        const char* picture;
    };
    // Styles 0 to 2 have a picture. Styles 3 and -1 lie just outside that range on either side and
    // use an empty picture name to mean that no bar button is expected.
    for (Case c : {Case{0, "barbuttonicon_set"}, Case{1, "barbuttonicon_more"}, Case{2, "album_add_photo"},
                   Case{3, ""}, Case{-1, ""}}) {
        auto screen = std::make_shared<XHBaseViewController>();
        int ran = 0;
        screen->configureBarbuttonItemStyle(c.style, [&] { ++ran; });
        auto item = screen->navigationItem()->rightBarButtonItem();
        // The block is kept even for a style without a button, which is why this check comes
        // before the two cases part.
        ASSERT_TRUE(screen->barbuttonItemAction()) << c.style;
        if (std::string(c.picture).empty()) {
            EXPECT_FALSE(item) << c.style;
            // There is no button to tap here, so the action is called directly. It must still run
            // the stored block.
            screen->clickedBarButtonItemAction();
        } else {
            ASSERT_TRUE(item) << c.style;
            EXPECT_EQ(item->style(), ui::BarButtonItem::Style::Bordered);
            EXPECT_EQ(item->image(), ui::Image::named(c.picture));
            // If the named picture were missing, the comparison above could hold with null on both
            // sides. This check rules that out.
            EXPECT_TRUE(item->image());
            item->tap();
        }
        // Exactly one run is expected by either route: through the tap for styles 0 to 2, through
        // the direct call for 3 and -1.
        EXPECT_EQ(ran, 1) << c.style;
    }
    auto plain = std::make_shared<XHBaseViewController>();
    plain->clickedBarButtonItemAction();  // no block: nothing
    EXPECT_EQ(plain->view()->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(plain->supportedInterfaceOrientations(), 2u);
    EXPECT_FALSE(plain->shouldAutorotate());
}

TEST_F(XHDetailScreensTest, BackgroundPictureGoesBelowEverySubview) {
    auto screen = std::make_shared<XHBaseViewController>();
    auto child = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
    // The child goes in first on purpose. If the background were simply appended, the front of the
    // list would be this plain view, the cast below would give null and the test would stop there.
    screen->view()->addSubview(child);
    auto picture = ui::Image::filled({4, 4}, 1, ui::Color::red());
    screen->setupBackgroundImage(picture);
    auto back = std::dynamic_pointer_cast<ui::ImageView>(screen->view()->subviews().front());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image(), picture);
    // The background covers the whole view although the picture is only 4 by 4 points, so its size
    // comes from the view and not from the image.
    EXPECT_EQ(back->frame(), screen->view()->bounds());
}

TEST_F(XHDetailScreensTest, OnlyScreensPushedAfterTheRootHideTheBottomBar) {
    auto root = std::make_shared<XHBaseViewController>();
    auto nav = XHBaseNavigationController::withRoot(root);
    window->setRootViewController(nav);
    runFor(0.1);
    auto second = std::make_shared<XHBaseViewController>();
    // The push starts from the root screen itself, which has to reach the navigation controller it
    // sits in. That the second screen ends up on top shows that it did.
    root->pushNewViewController(second);
    runFor(1);
    // The root also entered the stack through the navigation controller, so the flag has to depend
    // on whether a screen is already there.
    EXPECT_FALSE(root->hidesBottomBarWhenPushed());
    EXPECT_TRUE(second->hidesBottomBarWhenPushed());
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_EQ(nav->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
}

TEST_F(XHDetailScreensTest, TextScreenIsReadOnlyWithTappableLinksAndNumbers) {
    auto screen = std::make_shared<XHDisplayTextViewController>();
    // The sentence holds one web address and one 11-digit phone number with Chinese text around
    // them, so the detector has to find where each begins and ends.
    auto message = XHMessage::initWithText("看这里 http://example.com/a 或打 13800138000 找我", "小鱼", fnd::Date{1449993600});
    screen->setMessage(message);
    show(screen);
    EXPECT_EQ(screen->title(), "文字详情");
    auto textView = screen->displayTextView();
    EXPECT_EQ(textView->text(), message->text());
    EXPECT_FALSE(textView->isEditable());
    EXPECT_EQ(textView->font().pointSize(), 16);
    EXPECT_EQ(textView->frame(), screen->view()->frame());
    auto found = textView->detectedData();
    // The flags gather over the whole result, so neither the order of the matches nor further
    // matches of other types affect the outcome.
    bool link = false, phone = false;
    for (const auto& d : found) {
        link |= d.type == ui::DataDetectorTypeLink;
        phone |= d.type == ui::DataDetectorTypePhoneNumber;
    }
    EXPECT_TRUE(link);
    EXPECT_TRUE(phone);
    EXPECT_EQ(screen->displayTextView(), textView);  // made once
    shoot("detail_text");
}

TEST_F(XHDetailScreensTest, PhotoScreenShowsLocalPhotoOrPlaceholderTillLoaded) {
    auto photo = ui::Image::filled({30, 20}, 1, ui::Color::blue());
    auto local = XHMessage::initWithPhoto(photo, "", "", "小鱼", fnd::Date{1449993600});
    auto screen = std::make_shared<XHDisplayMediaViewController>();
    // This screen is not put into the window: setMessage alone must set the title and fill the
    // image view.
    screen->setMessage(local);
    EXPECT_EQ(screen->title(), "照片");
    EXPECT_EQ(screen->photoImageView()->image(), photo);
    EXPECT_EQ(screen->photoImageView()->contentMode(), ui::ContentMode::ScaleAspectFit);

    // A thumbnail that fails to load keeps the placeholder.
    fnd::UrlSession::shared()->registerHandler("https://img.test", [](const fnd::UrlRequest&) {
        // The handler answers with a 404 response and no error, so the request itself succeeds.
        // The screen has to treat the status as a failed load.
        fnd::UrlResponse response;
        response.status = 404;
        return std::pair<std::optional<fnd::UrlResponse>, fnd::MaybeError>{std::move(response), std::nullopt};
    });
    // The message carries both a local photo and a thumbnail address. The placeholder checks below
    // show that the address wins: the blue photo is not used in its place.
    auto remote = XHMessage::initWithPhoto(photo, "https://img.test/p.png", "", "小鱼", fnd::Date{1449993600});
    auto second = std::make_shared<XHDisplayMediaViewController>();
    second->setMessage(remote);
    // Read before any time has passed, this is the state while the load is pending. The same check
    // after two seconds covers the state after the failure.
    EXPECT_EQ(second->photoImageView()->image(), ui::Image::named("placeholderImage"));
    runFor(2);
    EXPECT_EQ(second->photoImageView()->image(), ui::Image::named("placeholderImage"));

    auto text = XHMessage::initWithText("hi", "小鱼", fnd::Date{1449993600});
    // A text message has neither photo nor video to show, so the screen keeps an empty title and
    // adds no subviews.
    auto empty = std::make_shared<XHDisplayMediaViewController>();
    empty->setMessage(text);
    EXPECT_EQ(empty->title(), "");
    EXPECT_TRUE(empty->view()->subviews().empty());
}

TEST_F(XHDetailScreensTest, VideoScreenLoopsTheMovieUntilItDisappears) {
    std::string path = env.root() + "/clip.mp4";
    ASSERT_TRUE(mediatest::writeMovieClip(path, 32, 16, 10, 5, {{255, 0, 0}, {0, 0, 255}}));
    auto message = XHMessage::initWithVideoConverPhoto(nullptr, path, "", "小鱼", fnd::Date{1449993600});
    auto screen = std::make_shared<XHDisplayMediaViewController>();
    screen->setMessage(message);
    auto nav = show(screen);
    EXPECT_EQ(screen->title(), "视频");
    // The test holds its own pointer to the player, so the playback state can still be read after
    // the screen has been popped.
    auto player = screen->moviePlayerController();
    EXPECT_EQ(player->contentURL(), path);
    EXPECT_EQ(player->repeatMode(), media::MovieRepeatMode::One);
    EXPECT_EQ(player->scalingMode(), media::MovieScalingMode::AspectFill);
    runFor(2);  // four times the clip's length
    // A clip played once would have ended by now, so Playing here depends on the repeat mode.
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Playing);
    // Leaving the screen is what stops the loop. The short run afterwards lets the disappearance
    // reach the screen before the state is read.
    nav->popViewControllerAnimated(false);
    runFor(0.1);
    EXPECT_EQ(player->playbackState(), media::MoviePlaybackState::Stopped);
}

TEST_F(XHDetailScreensTest, LocationScreenPinsThePlaceOnceAndShows150Metres) {
    media::Location where;
    where.coordinate = {39.9042, 116.4074};
    auto message = XHMessage::initWithLocalPositionPhoto(nullptr, "北京市东城区", where, "小鱼", fnd::Date{1449993600});
    auto screen = std::make_shared<XHDisplayLocationViewController>();
    screen->setMessage(message);
    auto nav = show(screen);
    EXPECT_EQ(screen->title(), "位置");
    auto map = screen->mapView();
    // The count is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(map->annotations().size(), 1u);
    auto pin = std::dynamic_pointer_cast<XHAnnotation>(map->annotations().front());
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->title(), "消息的位置");
    EXPECT_EQ(pin->subtitle(), "北京市东城区");
    EXPECT_EQ(pin->coordinate(), where.coordinate);
    EXPECT_DOUBLE_EQ(pin->radius(), 10);
    // The region's identifier is built from the coordinate with six decimals, latitude first:
    // 39.9042 becomes 39.904200 and 116.4074 becomes 116.407400.
    EXPECT_EQ(pin->region()->identifier, "39.904200, 116.407400");
    EXPECT_EQ(map->region(), media::coordinateRegionMakeWithDistance(where.coordinate, 150, 150));
    shoot("detail_location");

    // Another screen on top and back again: still one pin.
    nav->pushViewController(std::make_shared<XHBaseViewController>(), false);
    runFor(1);
    nav->popViewControllerAnimated(false);
    runFor(1);
    // The map screen has appeared twice by now. Adding the pin on each appearance without a guard
    // would give 2.
    EXPECT_EQ(map->annotations().size(), 1u);
}

TEST_F(XHDetailScreensTest, AnnotationTellsSubtitleObserversAroundARadiusChange) {
    auto region = std::make_shared<media::CircularRegion>(media::CircularRegion{{1, 2}, 10, "r"});
    auto pin = XHAnnotation::initWithCLRegion(region, "t", "s");
    std::vector<std::pair<std::string, bool>> heard;
    // The flag passed with the key is true for the notice sent before the change and false for the
    // one sent after it.
    pin->setKeyObserver([&](const std::string& key, bool prior) { heard.emplace_back(key, prior); });
    pin->setRadius(25);
    // Comparing the whole list checks the order and also that nothing else was heard. Going from
    // 10 to 25 is announced under the subtitle key, with no separate notice for the radius.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"subtitle", true}, {"subtitle", false}}));
    EXPECT_DOUBLE_EQ(pin->radius(), 25);
}

// Adds a root screen from which the helper can present its picker.
class XHPhotographyHelperTest : public XHDetailScreensTest {
protected:
    void SetUp() override {
        // The base SetUp makes the window, so it has to run before the host is placed in it.
        XHDetailScreensTest::SetUp();
        host = std::make_shared<XHBaseViewController>();
        window->setRootViewController(host);
        runFor(0.1);
    }
    std::shared_ptr<XHBaseViewController> host;
};

TEST_F(XHPhotographyHelperTest, AnUnavailableSourceAnswersAtOnceWithNothing) {
    for (auto source : {media::ImagePickerSourceType::Camera, media::ImagePickerSourceType::PhotoLibrary}) {
        auto helper = std::make_shared<XHPhotographyHelper>();
        int calls = 0;
        // Starts as true so that a completion that is not called cannot pass for one called with
        // nothing.
        bool gotSomething = true;
        helper->showOnPickerViewControllerSourceType(source, host, [&](ui::ImagePtr image, const auto& info) {
            ++calls;
            gotSomething = image || info.has_value();
        });
        // No time is run between the request and this check, so the completion must be called
        // before the request returns.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(gotSomething);
        EXPECT_FALSE(host->presentedViewController());
        // The stored completion is gone once it has been answered, so it cannot be called a second
        // time.
        EXPECT_FALSE(helper->didFinishTakeMediaCompled());
    }
}

TEST_F(XHPhotographyHelperTest, APickedPictureReachesTheCompletionPickerCloses) {
    std::string library = env.root() + "/photos";
    // The directory must exist before the picture is written into it, and the library must point
    // to it before the helper asks whether the source is available.
    fnd::paths::ensureDirectory(library);
    ui::Image::filled({40, 20}, 1, ui::Color::red())->writePNG(library + "/a.png");
    media::PhotoLibrary::shared()->setFolder(library);
    auto helper = std::make_shared<XHPhotographyHelper>();
    std::vector<media::PickedMediaInfo> got;
    helper->showOnPickerViewControllerSourceType(media::ImagePickerSourceType::PhotoLibrary, host,
                                                 [&](ui::ImagePtr image, const auto& info) {
                                                     // The picked picture arrives inside the info, as
                                                     // originalImage; the separate image argument stays
                                                     // null on this route.
                                                     EXPECT_FALSE(image);
                                                     if (info) got.push_back(*info);
                                                 });
    runFor(1);
    auto picker = helper->pickerController();
    ASSERT_TRUE(picker);
    EXPECT_EQ(host->presentedViewController(), picker);
    ASSERT_TRUE(picker->pickItemAtIndex(0));
    // The completion runs within pickItemAtIndex, before the picker has closed. The run further
    // down is for the dismissal.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mediaType, media::kMediaTypeImage);
    EXPECT_TRUE(got[0].originalImage);
    runFor(1);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(helper->didFinishTakeMediaCompled());
}

TEST_F(XHPhotographyHelperTest, CameraOffersPicturesOnlyCancelSendsNothing) {
    media::Camera::shared()->setSource([] { return ui::Image::filled({8, 8}, 1, ui::Color::green()); });
    // A movie source is set as well, so the picture-only media types checked below come from the
    // helper's choice and not from a camera that has no movies to offer.
    media::Camera::shared()->setMovieSource(std::string("/nowhere/clip.mp4"));
    auto helper = std::make_shared<XHPhotographyHelper>();
    int calls = 0;
    helper->showOnPickerViewControllerSourceType(media::ImagePickerSourceType::Camera, host,
                                                 [&](ui::ImagePtr, const auto&) { ++calls; });
    runFor(1);
    auto picker = helper->pickerController();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), media::ImagePickerSourceType::Camera);
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{media::kMediaTypeImage});
    EXPECT_FALSE(picker->recordMovie());
    picker->cancel();
    runFor(1);
    // Cancelling is silent, unlike an unavailable source, which calls the completion once with
    // nothing.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(host->presentedViewController());
}

}  // namespace
