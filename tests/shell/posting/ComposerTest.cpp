/*
 * Drives TQPopupView, the composer for activities and channels, through direct calls, simulated
 * touches and a simulated keyboard, and checks what it shows and what it hands to its delegate. A
 * typical test presents a composer, enters text or flips the coin, then reads the recorded
 * activities or channels, the toasts and the view frames. Screen size, user defaults, settings,
 * camera source and notification center are shared objects, so the tests set what they depend on
 * before presenting and put a changed screen size back. A coin flip takes about a second, so
 * runFor has to let that time pass before the new appearance can be read.
 */
#include <gtest/gtest.h>

#include "app/model/TQCustomUser.h"
#include "platform/foundation/Paths.h"
#include "platform/media/photos/Camera.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardTester.h"
#include "platform/ui/input/RectValue.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/shell/posting/PostingFixture.h"

namespace postingtest {
namespace {

using ui::Rect;

// A random source that gives these numbers in turn.
TQPopupView::RandomSource sequence(std::vector<uint32_t> numbers) {
    // The position lives behind a shared pointer, so copies of the returned function go on from
    // the same place instead of each starting again at the first number.
    auto next = std::make_shared<size_t>(0);
    // The list starts over when it runs out: with {6, 0xFFFFFFF8, 3} the fourth call gives 6
    // again. An empty list is not allowed, because the remainder would divide by zero.
    return [numbers, next] { return numbers[(*next)++ % numbers.size()]; };
}

// Activity themes run from 1 to 8, and 0 stands for an own photo. The order of the three random
// numbers matters: the button steps must not draw any, or the later expectations would see the
// wrong number.
TEST_F(PostingTest, ThemesStartRandomlyThenStepAnOwnPhotoMakesNextRandom) {
    auto popup = TQPopupView::make(TQPopupView::kActivityCategory);
    popup->setRandomSource(sequence({6, 0xFFFFFFF8u, 3}));
    popup->presentPopupViewAnimation(true);
    EXPECT_EQ(popup->imageType(), 7);  // (6 & 7) + 1
    std::vector<int64_t> pressed;
    for (int i = 0; i < 3; ++i) {
        popup->chooseThemeImageButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        pressed.push_back(popup->imageType());
    }
    // Stepping goes on from 7 to 8 and then wraps to 1, not to 0, since 0 is kept for the own
    // photo.
    EXPECT_EQ(pressed, (std::vector<int64_t>{8, 1, 2}));
    EXPECT_EQ(popup->activityBackgroundImageView()->image(), ui::Image::named("theme_dynamic_2.jpg"));

    // An own photo resets the type to 0, so there is no theme to step on from. The next choice
    // therefore draws a random number again.
    popup->setBGImageView(ui::Image::filled({100, 100}, 1, ui::Color::red()), false);
    EXPECT_EQ(popup->imageType(), 0);
    popup->chooseActivityImage();
    EXPECT_EQ(popup->imageType(), 1);  // 0xFFFFFFF8 & 7 = 0
    popup->setBGImageView(ui::Image::filled({100, 100}, 1, ui::Color::red()), false);
    popup->chooseActivityImage();
    // The third number decides here: (3 & 7) + 1 = 4. A step from the earlier theme 1 would have
    // given 2.
    EXPECT_EQ(popup->imageType(), 4);
}

// The theme is the remainder by 51 less one, but at least 1. So the remainders 0, 1 and 2 all end
// at theme 1, and the largest one, 50, ends at 49.
TEST_F(PostingTest, ChannelThemesComeFromTheRemainderBy51AndNeverExceed49) {
    struct Case {
        uint32_t random;
        int64_t theme;
    };
    // 101 leaves 50 and gives 49. The two largest 32-bit values are there for signed or
    // overflowing arithmetic: 0xFFFFFFFF divides by 51 without remainder and gives 1, 0xFFFFFFFE
    // leaves 50 and gives 49.
    for (const auto& c : std::vector<Case>{{0, 1}, {1, 1}, {2, 1}, {3, 2}, {50, 49}, {51, 1}, {52, 1}, {101, 49},
                                           {0xFFFFFFFFu, 1}, {0xFFFFFFFEu, 49}}) {
        auto popup = TQPopupView::make(TQPopupView::kChannelCategory);
        // With a single number in the sequence the result stays the same however often the
        // composer draws.
        popup->setRandomSource(sequence({c.random}));
        popup->presentPopupViewAnimation(true);
        EXPECT_EQ(popup->themeType(), c.theme) << c.random;
        EXPECT_LE(popup->themeType(), 49);
        EXPECT_EQ(popup->channelBackgroundImageView()->image(),
                  ui::Image::named("theme_channel_" + std::to_string(c.theme) + ".jpg"));
        popup->touchDown();
    }
}

TEST_F(PostingTest, PanelSitsAboveTheFillerThenFollowsTheKeyboardFrames) {
    struct Case {
        int64_t category;
        double screenHeight;
        double panel;
    };
    // Only the activity panel depends on the screen: it shrinks from 255 to 195 points on the
    // 480-point screen, while the channel panel keeps 175.
    for (const auto& c : std::vector<Case>{{TQPopupView::kActivityCategory, 568, 255},
                                           {TQPopupView::kActivityCategory, 480, 195},
                                           {TQPopupView::kChannelCategory, 568, 175},
                                           {TQPopupView::kChannelCategory, 480, 175}}) {
        // The size has to be set before the composer is made, because the expected frames are
        // worked out from this height.
        ui::Screen::mainScreen()->setSize({320, c.screenHeight});
        const double H = c.screenHeight;
        auto popup = TQPopupView::make(c.category);
        // Not on a window yet: the frames before any keyboard report.
        popup->presentPopupViewAnimation(true);
        EXPECT_EQ(TQPopupView::panelHeight(c.category, H), c.panel);
        // The content starts 30 points below the top of the panel and ends with it. The gender
        // line is 6 points high and ends at panel - 30, which is the height of the content.
        EXPECT_EQ(popup->contentView()->frame(), Rect(0, 30, 320, c.panel - 30));
        EXPECT_EQ(popup->genderLine()->frame(), Rect(0, c.panel - 36, 320, 6));
        // The keyboard grows, then goes away. For H = 568, a panel of 255 and K = 216 the panel
        // starts at 568 - 216 - 255 = 97, and the filler below covers exactly the keyboard's
        // rectangle. The final 0 leaves the panel at the screen's bottom edge, which the check
        // after closing relies on.
        for (double K : {216.0, 252.0, 0.0}) {
            fnd::Dictionary info;
            info.set(ui::Keyboard::kFrameEndUserInfoKey, ui::valueWithRect(Rect(0, H - K, 320, K)));
            fnd::NotificationCenter::defaultCenter()->post(ui::Keyboard::kWillChangeFrameNotification, {}, info);
            EXPECT_EQ(popup->contentViewBgview()->frame(), Rect(0, H - K - c.panel, 320, c.panel)) << K;
            EXPECT_EQ(popup->contentExtendView()->frame(), Rect(0, H - K, 320, K)) << K;
        }
        popup->touchDown();
        // Closed: the keyboard moves nothing any more.
        fnd::Dictionary info;
        info.set(ui::Keyboard::kFrameEndUserInfoKey, ui::valueWithRect(Rect(0, H - 100, 320, 100)));
        fnd::NotificationCenter::defaultCenter()->post(ui::Keyboard::kWillChangeFrameNotification, {}, info);
        // A composer still listening would have moved up by the 100 points just reported. Staying
        // at H - panel shows that closing ended the observation.
        EXPECT_EQ(popup->contentViewBgview()->frame().origin.y, H - c.panel);
        runFor(1);
    }
    // The screen is shared with the tests that follow, and they count on 320 by 568.
    ui::Screen::mainScreen()->setSize({320, 568});
}

TEST_F(PostingTest, InitialFramesBeforeTheKeyboardReports) {
    auto popup = TQPopupView::make(TQPopupView::kActivityCategory);
    // A keyboard frame change posted before the composer is built moves nothing.
    popup->presentPopupViewAnimation(true);
    auto panel = popup->contentViewBgview()->frame();
    // Here the composer is on a window, so focusing the text raises the 216-point keyboard during
    // presenting, and the panel starts at 97 without any frame change posted by the test.
    EXPECT_EQ(panel, Rect(0, 568 - 216 - 255, 320, 255)) << "the focused text brought the keyboard up";
    EXPECT_EQ(popup->maskView()->frame(), Rect(0, 0, 320, 568));
    EXPECT_EQ(popup->headPhotoView()->frame(), Rect(20, 0, 60, 60));
    // The three round-trip targets share one row: their centers are 70 points apart, at 140, 210
    // and 280, and at y = 30 they are level with the center of the 60-point head photo.
    EXPECT_EQ(popup->chooseThemeImageButton()->frame(), Rect(120, 10, 40, 40));
    EXPECT_EQ(popup->goPhotoLibraryButton()->frame(), Rect(190, 10, 40, 40));
    EXPECT_EQ(popup->useCameraButton()->frame(), Rect(260, 10, 40, 40));
    EXPECT_EQ(popup->activityContentsTextView()->frame(), Rect(35, 56, 250, 110));
    EXPECT_EQ(popup->activityBackgroundImageView()->frame(), Rect(0, 0, 320, 223));
    EXPECT_EQ(popup->applicationKeyWindow(), window);
    EXPECT_EQ(popup->superview(), window);
}

TEST_F(PostingTest, ChannelTagFitsTheNameUpToTheScreenWidth) {
    struct Case {
        std::string name;
        bool capped;
    };
    // The long name is far wider than the screen and reaches the cap, the short one stays at its
    // natural width.
    for (const auto& c : std::vector<Case>{{"读书会", false}, {std::string(200, 'W'), true}}) {
        auto channel = std::make_shared<TQChannel>();
        channel->setChannelName(c.name);
        auto popup = present(TQPopupView::kActivityCategory, channel);
        auto tag = popup->activityBelongToChannelView();
        ASSERT_TRUE(tag);
        // Measured with the same 12-point system font as the tag is expected to use; with another
        // font the uncapped comparison would miss its 0.01 tolerance.
        const double measured = ui::textSize(c.name, ui::Font::systemFont(12)).width;
        const Rect frame = tag->frame();
        EXPECT_EQ(frame.size.height, 20);
        EXPECT_DOUBLE_EQ(frame.midX(), 160);
        EXPECT_DOUBLE_EQ(frame.midY(), 197);
        // The name itself may take up to 320 points, and the tag adds 5 points of padding on
        // either side, hence 330. The label starting at x = 5 is the left half of that padding.
        if (c.capped) EXPECT_LE(frame.size.width, 320 + 10);
        else EXPECT_NEAR(frame.size.width, measured + 10, 0.01);
        EXPECT_EQ(popup->activityBelongToChannel()->frame().origin, ui::Point(5, 0));
        EXPECT_EQ(popup->activityBelongToChannel()->text(), c.name);
        popup->touchDown();
    }
    auto plain = present(TQPopupView::kActivityCategory);
    // Without a channel the tag is not merely hidden, it is never created, so callers have to
    // expect null.
    EXPECT_FALSE(plain->activityBelongToChannelView());
}

// Text is cleaned before it is judged. With a theme picture nothing may be left blank, while an
// own photo may go out with no words at all.
TEST_F(PostingTest, SendingAnActivityValidatesTheTextAgainstThePicture) {
    struct Case {
        const char* what;
        std::string text;
        bool ownPhoto;
        bool handedOver;
        std::string sent;  // without control characters and blank ends
    };
    // (An empty text never gets here: the send key is enabled only while there is text.)
    for (const auto& c : std::vector<Case>{{"theme, spaces", "   ", false, false, ""},
                                           {"theme, one space", " ", false, false, ""},
                                           {"theme, tab and invisible", "\t\u200B\u3000", false, false, ""},
                                           {"theme, controls", "\x01\x1B", false, false, ""},
                                           {"theme, text", " 你好 ", false, true, "你好"},
                                           {"theme, control inside", "好\x07看\x7F", false, true, "好看"},
                                           {"theme, lines", "一\n二\r\n三", false, true, "一\n二\n三"},
                                           {"photo, spaces", "   ", true, true, ""}}) {
        // The recorder outlives the single case, so it is emptied first; otherwise the count of
        // exactly one would include earlier posts.
        delegate->activities.clear();
        auto popup = present(TQPopupView::kActivityCategory);
        auto photo = ui::Image::filled({200, 200}, 1, ui::Color::blue());
        if (c.ownPhoto) popup->setBGImageView(photo, false);
        // Read before sending, so that the activity can be compared with the theme the composer
        // showed while it was open.
        const int64_t theme = popup->imageType();
        popup->activityContentsTextView()->setText(c.text);
        ui::KeyboardTester::pressSend();
        EXPECT_EQ(popup->activityContentsTextView()->text(), c.text) << c.what << ": no line break is added";
        // A refusal leaves everything as it was: nothing reaches the delegate, a toast explains
        // why, and the composer stays on the window. It has to be closed by hand before the next
        // case presents its own.
        if (!c.handedOver) {
            EXPECT_TRUE(delegate->activities.empty()) << c.what;
            EXPECT_EQ(toasts(popup->contentViewBgview()), std::vector<std::string>{"请输入有效字符"}) << c.what;
            EXPECT_EQ(popup->superview(), window) << c.what << ": the composer stays open";
            popup->touchDown();
            continue;
        }
        ASSERT_EQ(delegate->activities.size(), 1u) << c.what;
        const auto& sent = delegate->activities[0];
        // Cleaning removes control characters inside the text as well as blanks at its ends, but
        // line feeds survive: "一\n二\r\n三" loses only the carriage return.
        EXPECT_EQ(sent.activityContent(), c.sent) << c.what;
        // A type of 0 and a photo belong together, and so do a theme number and no photo. The
        // receiver can tell the two kinds of post apart by either.
        EXPECT_EQ(sent.imageType(), c.ownPhoto ? 0 : theme);
        EXPECT_EQ(sent.activityPhoto() != nullptr, c.ownPhoto);
        EXPECT_EQ(sent.specialType(), 0);
        EXPECT_FALSE(sent.toChannel());
        EXPECT_FALSE(popup->superview()) << c.what << ": closed";
        EXPECT_FALSE(popup->maskView());
    }
}

// A name is cleaned like a post's text, but a channel can't do without one. An empty field is
// refused silently, a field with only blanks or control characters is refused with a toast.
TEST_F(PostingTest, ChannelNamesAreHandedOverCleanedAndBlankNamesAreRefused) {
    struct Case {
        std::string typed;
        std::optional<std::string> sent;
        const char* toast;
    };
    const Case cases[] = {
        {"", std::nullopt, nullptr},
        {"   ", std::nullopt, "请输入有效字符"},
        {"\t\u200B\u3000", std::nullopt, "请输入有效字符"},
        {"\x01\x1B", std::nullopt, "请输入有效字符"},
        {"夜读", "夜读", nullptr},
        {" \u200B夜\x07读\n", "夜读", nullptr},
    };
    for (const auto& c : cases) {
        delegate->channels.clear();
        auto popup = present(TQPopupView::kChannelCategory);
        popup->channelNmaeTextField()->setText(c.typed);
        // The answer is true only when a channel was handed over, so it doubles as the success
        // flag that the next checks compare with the recorder.
        const bool answered = popup->textFieldShouldReturn(*popup->channelNmaeTextField());
        EXPECT_EQ(answered, c.sent.has_value()) << c.typed;
        ASSERT_EQ(delegate->channels.size(), c.sent ? 1u : 0u) << c.typed;
        if (!c.sent) {
            EXPECT_EQ(popup->superview(), window) << c.typed;
            const auto shown = toasts(popup->contentViewBgview());
            if (c.toast) EXPECT_EQ(shown, std::vector<std::string>{c.toast}) << c.typed;
            else EXPECT_TRUE(shown.empty()) << c.typed;
            popup->touchDown();
            runFor(3);
            continue;
        }
        const auto& sent = delegate->channels[0];
        EXPECT_EQ(sent.channelName(), *c.sent);
        EXPECT_EQ(sent.isSpecial(), 0);
        EXPECT_EQ(sent.channelContentSum(), 0);
        // No picture was chosen in these cases, so the theme shown is what the channel carries,
        // and the custom image stays null.
        EXPECT_EQ(sent.channelThemeType(), popup->themeType());
        EXPECT_FALSE(sent.channelCustomImage());
    }
    // An own picture goes with the name.
    delegate->channels.clear();
    auto popup = present(TQPopupView::kChannelCategory);
    popup->setBGImageView(ui::Image::filled({300, 300}, 1, ui::Color::red()), true);
    popup->channelNmaeTextField()->setText("自己的图");
    popup->textFieldShouldReturn(*popup->channelNmaeTextField());
    ASSERT_EQ(delegate->channels.size(), 1u);
    // The own picture replaces the theme: the type falls to 0 and the image travels with the
    // channel, the same pairing as for activities.
    EXPECT_EQ(delegate->channels[0].channelThemeType(), 0);
    EXPECT_TRUE(delegate->channels[0].channelCustomImage());
    EXPECT_EQ(popup->channelContentSumLabel()->text(), "0条动态");
    EXPECT_EQ(popup->channelCreatorLabel()->text(), "频道主:poster的昵称");
}

// Follows one stored choice through several composers. Activity composers read it at the start,
// channel composers always begin on the avatar, and a finished flip in either kind overwrites it.
TEST_F(PostingTest, CoinFlipSwitchesAppearanceEitherModesLastChoiceIsKept) {
    auto defaults = fnd::UserDefaults::standard();
    auto popup = present(TQPopupView::kActivityCategory);
    EXPECT_FALSE(popup->isSpecial());
    EXPECT_TRUE(popup->headPhotoView()->displayingPrimary());
    EXPECT_EQ(popup->genderLine()->image(), ui::Image::named("boundary_male"));

    // A tap on the face shown flips the coin; the appearance changes when the flip is over.
    ASSERT_TRUE(ui::TouchSimulator::tap(popup->headPhotoView()->primaryView()));
    // Half a second is in the middle of the flip, so neither the flag nor the picture may have
    // changed. The further 0.6 seconds bring the total to 1.1, past its end.
    runFor(0.5);
    EXPECT_FALSE(popup->isSpecial());
    runFor(0.6);
    EXPECT_TRUE(popup->isSpecial());
    EXPECT_FALSE(popup->headPhotoView()->displayingPrimary());
    EXPECT_EQ(popup->genderLine()->image(), ui::Image::named("boundary_shapeshifting"));
    EXPECT_TRUE(defaults->boolValue(TQPopupView::kUserSelectedStateKey));
    popup->activityContentsTextView()->setText("变身了");
    ui::KeyboardTester::pressSend();
    ASSERT_EQ(delegate->activities.size(), 1u);
    // The special type of a post is the composer's appearance at the moment of sending: 1 when
    // shapeshifted, 0 otherwise.
    EXPECT_EQ(delegate->activities[0].specialType(), 1);

    // The next activity composer starts shapeshifted; the channel composer on the avatar.
    auto next = present(TQPopupView::kActivityCategory);
    EXPECT_TRUE(next->isSpecial());
    EXPECT_EQ(next->activityCategoryPV(), 1);
    EXPECT_FALSE(next->headPhotoView()->displayingPrimary());
    next->touchDown();
    auto channel = present(TQPopupView::kChannelCategory);
    // The stored choice is still true at this point, as the activity composer just before has
    // shown. The channel composer ignores it when it opens.
    EXPECT_FALSE(channel->isSpecial());
    EXPECT_TRUE(channel->headPhotoView()->displayingPrimary());
    EXPECT_TRUE(channel->specialIcon()->isHidden());

    // Flipping while naming a channel: badge and owner line follow, and it is remembered.
    channel->headPhotoView()->flipTouched();
    runFor(1.1);
    EXPECT_TRUE(channel->isSpecial());
    EXPECT_EQ(channel->channelCategoryPV(), 1);
    EXPECT_FALSE(channel->specialIcon()->isHidden());
    EXPECT_EQ(channel->channelCreatorLabel()->text(), "频道主:" + TQShareFunction::defaultFunc()->getCurrentSpecialName().value_or(""));
    // The second flip goes back, which stores false over the true left by the activity composer.
    // Both the badge and the owner's name have to return with it.
    channel->headPhotoView()->flipTouched();
    runFor(1.1);
    EXPECT_FALSE(channel->isSpecial());
    EXPECT_TRUE(channel->specialIcon()->isHidden());
    EXPECT_EQ(channel->channelCreatorLabel()->text(), "频道主:poster的昵称");
    EXPECT_FALSE(defaults->boolValue(TQPopupView::kUserSelectedStateKey));
    channel->touchDown();
    auto after = present(TQPopupView::kActivityCategory);
    EXPECT_FALSE(after->isSpecial()) << "the channel composer's last flip decides";

    // Written to disk at once: a new run reads it.
    fnd::UserDefaults reread(defaults->file());
    EXPECT_FALSE(reread.boolValue(TQPopupView::kUserSelectedStateKey));
}

// The choice is stored when the flip ends, not when it starts. Closing at 0.3 seconds must leave
// flag, picture and stored value untouched, even after the time the flip would have needed.
TEST_F(PostingTest, AnInterruptedFlipChangesNothing) {
    auto popup = present(TQPopupView::kActivityCategory);
    popup->headPhotoView()->flipTouched();
    runFor(0.3);
    popup->touchDown();  // leaves the window: the flip does not finish
    runFor(1.5);
    EXPECT_FALSE(popup->isSpecial());
    EXPECT_TRUE(popup->headPhotoView()->displayingPrimary());
    EXPECT_FALSE(fnd::UserDefaults::standard()->boolValue(TQPopupView::kUserSelectedStateKey));
}

TEST_F(PostingTest, ShapeshiftedChannelShowsTheFixedFigurePostsShapeshifted) {
    TQShareFunction::defaultFunc();  // loads the card catalogue
    // The card configuration arrives some time after the first call, and the figure's picture
    // depends on it. Presenting earlier would find no card to show.
    ASSERT_TRUE(runUntil([] { return TQShareFunction::defaultFunc()->getCurrentCardConfig() != nullptr; }));
    auto channel = std::make_shared<TQChannel>();
    channel->setChannelName("变身频道");
    channel->setIsSpecial(1);
    auto popup = present(TQPopupView::kActivityCategory, channel);
    // A shapeshifted channel offers no choice, so there is no coin to flip. Code that uses the
    // head photo view must therefore expect null and look at the fixed figure instead.
    EXPECT_FALSE(popup->headPhotoView());
    ASSERT_TRUE(popup->fixedFigureView());
    EXPECT_EQ(popup->fixedFigureView()->layer().cornerRadius(), 30);
    EXPECT_EQ(popup->fixedFigureView()->image(), ui::Image::named("card_figure_7"));
    EXPECT_EQ(popup->genderLine()->image(), ui::Image::named("boundary_shapeshifting"));
    popup->activityContentsTextView()->setText("只能变身");
    ui::KeyboardTester::pressSend();
    ASSERT_EQ(delegate->activities.size(), 1u);
    // No flip took place: the channel alone forces the shapeshifted type on the post.
    EXPECT_EQ(delegate->activities[0].specialType(), 1);
    EXPECT_EQ(delegate->activities[0].toChannel(), channel);
}

// The composer checks the source before it hides. If there is none, it stays open with a toast and
// the keyboard; if there is one, it asks the delegate once and waits hidden until showPopView
// brings it back.
TEST_F(PostingTest, AMissingPictureSourceKeepsTheComposerAndItsText) {
    struct Case {
        bool camera;
        bool available;
        const char* toast;
    };
    const std::string library = env.root() + "/library";
    for (const auto& c : std::vector<Case>{{true, false, "无法使用相机"},
                                           {false, false, "无法使用相册"},
                                           {true, true, nullptr},
                                           {false, true, nullptr}}) {
        delegate->cameraRequests = delegate->libraryRequests = 0;
        // The missing library is a path under the test's own root that this test never creates.
        // Both sources are switched together, and c.camera decides only which button is pressed.
        fnd::Settings::shared()->set("photo_library", c.available ? library : env.root() + "/none");
        if (c.available) {
            fnd::paths::ensureDirectory(library);
            ui::Image::filled({10, 10}, 1, ui::Color::red())->writePNG(library + "/a.png");
        }
        // An empty source stands for a device without a camera. The other branch returns a small
        // picture, so the camera counts as available.
        media::Camera::shared()->setSource(c.available ? media::Camera::Source([] {
            return ui::Image::filled({10, 10}, 1, ui::Color::red());
        })
                                                       : media::Camera::Source());
        auto popup = present(TQPopupView::kActivityCategory);
        popup->activityContentsTextView()->setText("写了一半的话");
        auto button = c.camera ? popup->useCameraButton() : popup->goPhotoLibraryButton();
        ASSERT_TRUE(ui::TouchSimulator::tap(button));
        runFor(0.1);
        const int requests = c.camera ? delegate->cameraRequests : delegate->libraryRequests;
        if (c.toast) {
            EXPECT_EQ(requests, 0);
            EXPECT_EQ(toasts(popup->contentViewBgview()), std::vector<std::string>{c.toast});
            EXPECT_FALSE(popup->isHidden());
            EXPECT_TRUE(popup->activityContentsTextView()->isFirstResponder());
        } else {
            // Hiding has to give up the keyboard too, or it would stay in front of the picture
            // screen. showPopView takes the focus back along with the visibility.
            EXPECT_EQ(requests, 1);
            EXPECT_TRUE(popup->isHidden());
            EXPECT_FALSE(popup->activityContentsTextView()->isFirstResponder());
            popup->showPopView();
            EXPECT_FALSE(popup->isHidden());
            EXPECT_TRUE(popup->activityContentsTextView()->isFirstResponder());
        }
        // Checked for all four cases: neither the refusal nor the trip to another screen may lose
        // half-written text.
        EXPECT_EQ(popup->activityContentsTextView()->text(), "写了一半的话");
        popup->touchDown();
        runFor(3);
    }
}

TEST_F(PostingTest, GuideShowsUntilItsHoleIsTouchedAndThatTouchFlipsTheCoin) {
    auto defaults = fnd::UserDefaults::standard();
    // The guide comes up only while this key is unset, so it is removed first to make the guide
    // due again.
    defaults->remove(TQPopupView::kGuideShownKey);
    auto first = present(TQPopupView::kActivityCategory);
    ASSERT_TRUE(first->nug());
    EXPECT_TRUE(first->nug()->isShown());
    // The button that marks the hole is placed in window coordinates: the head photo lies at (20,
    // 0) in the panel, so its y is the panel's own top.
    EXPECT_EQ(first->headPhotoButton()->frame(), Rect(20, first->contentViewBgview()->frame().origin.y, 60, 60));
    EXPECT_EQ(first->nug()->holeImageView()->image(), first->headPhotoImage());
    EXPECT_TRUE(first->nug()->testView()) << "the keyboard is covered too";
    first->touchDown();

    // Closed without touching the hole: the guide comes again.
    auto second = present(TQPopupView::kActivityCategory);
    ASSERT_TRUE(second->nug());
    // One touch at the center of the hole does two things: it ends the guide for good by storing
    // the key, and it goes on to start the flip. The flip still needs its full second.
    ASSERT_TRUE(ui::TouchSimulator::tap(window, ui::Point(second->headPhotoButton()->frame().midX(), second->headPhotoButton()->frame().midY())));
    EXPECT_FALSE(second->nug()->isShown());
    EXPECT_TRUE(defaults->boolValue(TQPopupView::kGuideShownKey));
    runFor(1.1);
    EXPECT_TRUE(second->isSpecial()) << "the guide's touch flips the coin";
    second->touchDown();

    auto third = present(TQPopupView::kActivityCategory);
    // With the key stored no guide is built at all, so nug() gives null rather than a hidden
    // guide.
    EXPECT_FALSE(third->nug());
}

// The guide's card sits beside the coin the same way in both composers, on every screen
// height: right of the hole, its lower edge level with the coin's, clear of the hole, the
// nodding hand, the status bar and the keyboard. Over the composer's picture and text the
// guide only dims: nothing of it is drawn there.
TEST_F(PostingTest, TheGuidesCardSitsBesideTheCoinInBothComposers) {
    auto defaults = fnd::UserDefaults::standard();
    for (int64_t category : {TQPopupView::kActivityCategory, TQPopupView::kChannelCategory})
        for (double H : {568.0, 480.0}) {
            SCOPED_TRACE(std::to_string(category) + " on " + std::to_string(H));
            ui::Screen::mainScreen()->setSize({320, H});
            // The window does not count on following the screen by itself. Both must agree, since
            // hole, card and keyboard are compared in window coordinates.
            window->setFrame(ui::Rect(0, 0, 320, H));
            defaults->remove(TQPopupView::kGuideShownKey);
            auto popup = present(category);
            ASSERT_TRUE(popup->nug() && popup->nug()->isShown());
            const Rect hole = popup->headPhotoButton()->frame();
            EXPECT_EQ(hole, popup->headPhotoView()->convertRectToView(popup->headPhotoView()->bounds(), window));
            ASSERT_TRUE(popup->guideCard());
            const Rect card = popup->guideCard()->frame();
            EXPECT_EQ(popup->guideCard()->superview(), popup->nug()->guideDialogView());
            // The hole spans x = 20 to 80, so the card begins at 90, and it must end by 310 to
            // keep the same 10 points from the screen edge.
            EXPECT_EQ(card.minX(), hole.maxX() + 10);
            EXPECT_EQ(card.maxY(), hole.maxY());
            EXPECT_LE(card.maxX(), 320 - 10);
            EXPECT_GE(card.minY(), 20);
            EXPECT_LE(card.maxY(), H - ui::Keyboard::kPhoneHeight);
            EXPECT_FALSE(card.intersects(hole));
            // A negative inset makes the rectangle larger. The hand's frame grows up and down by
            // the nodding distance, so the check covers its whole movement and not just where it
            // is now.
            const Rect hand = popup->nug()->arrowView()->frame().insetBy(0, -TQNewUserGuide::kNodDistance);
            EXPECT_FALSE(card.intersects(hand));
            // Both branches are cast to the common base class, because a conditional expression
            // can't mix two unrelated shared pointer types.
            const auto input = category == TQPopupView::kChannelCategory
                                   ? std::static_pointer_cast<ui::View>(popup->channelBackgroundImageView())
                                   : std::static_pointer_cast<ui::View>(popup->activityContentsTextView());
            const Rect inputFrame = input->convertRectToView(input->bounds(), window);
            EXPECT_FALSE(card.intersects(inputFrame));

            // The same screen is drawn with and without the guide, so the second picture gives the
            // reference colors. The guide is shown again straight afterwards, for the rest of the
            // case.
            auto withGuide = ui::Renderer::renderScreen();
            popup->nug()->guideDialogView()->setHidden(true);
            auto without = ui::Renderer::renderScreen();
            popup->nug()->guideDialogView()->setHidden(false);
            ASSERT_TRUE(withGuide && without);
            const double scale = withGuide->scale();
            int sampled = 0;
            // Samples a grid 9 points apart, 2 points inside the edges. For the 250 by 110 text
            // view on the 568-point screen that is 28 by 12, or 336 points, before those under the
            // hand are left out.
            for (double y = inputFrame.minY() + 2; y < inputFrame.maxY() - 2; y += 9)
                for (double x = inputFrame.minX() + 2; x < inputFrame.maxX() - 2; x += 9) {
                    if (hand.insetBy(-2, -2).contains(ui::Point(x, y))) continue;
                    // Points are turned into pixels with the picture's scale, since the rendering
                    // may hold more than one pixel per point.
                    const ui::Color a = withGuide->colorAt(int(x * scale), int(y * scale));
                    const ui::Color b = without->colorAt(int(x * scale), int(y * scale));
                    ++sampled;
                    // Pure dimming leaves 0.38 of the green below, so 0.50 becomes 0.19. Anything
                    // the guide drew there, such as part of the card, would leave that band of
                    // 0.03.
                    ASSERT_NEAR(a.g, b.g * 0.38, 0.03) << "drawn over at " << x << "," << y;
                }
            // Without this lower bound the test would pass emptily if the input had no size or the
            // hand covered it all.
            EXPECT_GT(sampled, 50);
            popup->touchDown();
            runFor(1);
        }
    ui::Screen::mainScreen()->setSize({320, 568});
    window->setFrame(ui::Rect(0, 0, 320, 568));
}

// The guide lies over the whole window; a channel made with the return key closes the composer
// and takes the guide along, so the screens below take touches again.
TEST_F(PostingTest, EveryWayOfClosingTheComposerTakesItsGuideAway) {
    auto defaults = fnd::UserDefaults::standard();
    enum class Close { ReturnKey, Send, Mask };
    for (Close close : {Close::ReturnKey, Close::Send, Close::Mask}) {
        defaults->remove(TQPopupView::kGuideShownKey);
        // The return key creates a channel, so that case needs the channel composer; the other two
        // use the activity composer.
        auto popup = present(close == Close::ReturnKey ? TQPopupView::kChannelCategory : TQPopupView::kActivityCategory);
        ASSERT_TRUE(popup->nug());
        // Held separately, so the guide's parent can still be checked after the composer has
        // closed.
        auto guide = popup->nug()->guideDialogView();
        ASSERT_TRUE(guide && guide->superview() == window);
        if (close == Close::Mask) {
            popup->touchDown();
        } else {
            ASSERT_TRUE(ui::KeyboardTester::type("夜读"));
            // One key serves both cases: in the channel composer it is return, in the activity
            // composer it sends. Text is typed first, because neither composer hands over an empty
            // one.
            ASSERT_TRUE(ui::KeyboardTester::pressReturn());
        }
        runFor(1);
        EXPECT_FALSE(popup->superview());
        EXPECT_FALSE(guide->superview()) << static_cast<int>(close);
        // A touch on the screen reaches what lies under the composer, not the guide.
        auto hit = window->hitTest(ui::Point(160, 300), nullptr);
        // Either nothing or the bare window may answer. Any other view would be a leftover that
        // swallows touches.
        EXPECT_TRUE(hit == nullptr || hit == window) << static_cast<int>(close);
        EXPECT_FALSE(defaults->boolValue(TQPopupView::kGuideShownKey)) << "not touched: it comes again";
    }
}

// In channel mode the shapeshift badge sits on the owner line: the owner's name ends before it.
TEST_F(PostingTest, TheShapeshiftBadgeNeverCoversTheOwnerLine) {
    TQCustomUser(me).setNickname(std::string("一个相当长的频道主昵称呀呀"));
    auto popup = present(TQPopupView::kChannelCategory);
    auto owner = popup->channelCreatorLabel();
    auto badge = popup->specialIcon();
    ASSERT_TRUE(badge->isHidden());
    // Called directly, this switches the appearance at once, with no animation to wait for, unlike
    // a flip started by touch.
    popup->doFlipTouchedAction();
    ASSERT_FALSE(badge->isHidden());
    EXPECT_LE(owner->frame().maxX(), badge->frame().origin.x);
    // Back to the normal appearance: the full width again.
    popup->doFlipTouchedAction();
    EXPECT_TRUE(badge->isHidden());
    // The owner line takes half of what remains of the width after 60 points, (320 - 60) / 2 =
    // 130. It is shortened only while the badge is visible.
    EXPECT_DOUBLE_EQ(owner->frame().size.width, (320 - 60) / 2.0);
    popup->touchDown();
}

TEST_F(PostingTest, TheGenderLineFollowsTheUsersGender) {
    struct Case {
        int64_t gender;
        const char* image;
    };
    // The line and the head photo treat unknown values differently: for 5 the line has no picture,
    // while the photo falls to the female one, because it asks only whether the gender is nonzero.
    // The spelling "boundary_famale" is the asset's real name and has to match.
    for (const auto& c : std::vector<Case>{{0, "boundary_male"}, {1, "boundary_famale"}, {5, nullptr}}) {
        TQCustomUser(me).setGender(c.gender);
        auto popup = present(TQPopupView::kActivityCategory);
        EXPECT_EQ(popup->genderLine()->image(), c.image ? ui::Image::named(c.image) : nullptr) << c.gender;
        EXPECT_EQ(popup->headPhotoImage(),
                  ui::Image::named(c.gender != 0 ? "mine_head-image_female" : "mine_head-image_male"));
        popup->touchDown();
    }
}

}  // namespace
}  // namespace postingtest
