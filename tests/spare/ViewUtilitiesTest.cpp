/*
 * Checks small view helpers: animated GIF decoding, badges and red dots, a button's title
 * placement, and a text view that ignores touches. The GIF tests build their own images in memory,
 * one pixel per frame, so a decoded animation can be read back as a list of palette indices and
 * compared with the delays that went in. The view tests look at frames, insets and hit testing,
 * and the last one paints the helpers together. Badge frames and button contents have to be set
 * before the helper that uses them is called.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/spare/XHAnimatedFaceGif.h"
#include "app/spare/XHBadgeView.h"
#include "app/spare/XHBaseCollectionViewCell.h"
#include "app/spare/XHButtonTitlePosition.h"
#include "app/spare/XHMessageDisplayTextView.h"
#include "tests/spare/SpareShots.h"

namespace {

// A GIF of 1 × 1 frames, each painted with one of four palette colours and carrying a graphic
// control block with its delay (in hundredths of a second) when it has one.
struct GifFrame {
    // Empty leaves the control block out altogether, which is a different case from a stored delay
    // of 0.
    std::optional<int> delay;
    int color;
};

// Builds the bytes in order: the header, the palette of four RGB colours, then for each frame an
// optional delay block and its single pixel, and the closing byte. Delays take two bytes, low byte
// first, so they must lie between 0 and 65535. Colours must be 0 to 3, because 4 and 5 are the
// clear and end codes.
fnd::Data gif(const std::vector<GifFrame>& frames) {
    fnd::Data d = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0};
    for (uint8_t c : {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}) d.push_back(c);  // red, green, blue, white
    for (const auto& f : frames) {
        if (f.delay) {
            int v = *f.delay;
            for (int b : {0x21, 0xF9, 0x04, 0x00, v & 0xFF, v >> 8, 0x00, 0x00}) d.push_back(uint8_t(b));
        }
        for (uint8_t b : {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0}) d.push_back(b);
        // Packs three 3-bit codes with the first in the lowest bits. For colour 2 this is 4 + 16 +
        // 320 = 340, or 0x154, written as the bytes 0x54 and 0x01.
        int codes = 4 | (f.color << 3) | (5 << 6);  // clear, the colour, end: 3-bit codes
        for (int b : {0x02, 0x02, codes & 0xFF, codes >> 8, 0x00}) d.push_back(uint8_t(b));
    }
    d.push_back(0x3B);
    return d;
}

// The palette index a frame shows.
int colorOf(const ui::ImagePtr& frame) {
    ui::Color c = frame->colorAt(0, 0);
    // White has to be tested first: its red part is also above 0.5, so the next line would report
    // it as 0.
    if (c.r > 0.5 && c.g > 0.5) return 3;
    if (c.r > 0.5) return 0;
    if (c.g > 0.5) return 1;
    return 2;
}

// A frame held longer appears as the same index several times in a row, which makes the timing
// visible.
std::vector<int> sequence(const ui::ImagePtr& image) {
    std::vector<int> out;
    for (const auto& f : image->frames()) out.push_back(colorOf(f));
    return out;
}

struct GifCase {
    std::string name;
    std::vector<GifFrame> frames;
    std::vector<int> sequence;
    // Length of one pass through the animation, in seconds.
    double duration;
};

class AnimatedGifTest : public ::testing::TestWithParam<GifCase> {};

// Each frame is repeated by its delay divided by the greatest common divisor of the delays. Delays
// 10, 20 and 10 share 10, so the frames appear 1, 2 and 1 times, giving 0, 1, 1, 2 over 0.4 s. A
// frame without a control block counts as 1, and a stored 0 as 10: with 5 beside it the divisor is
// 5, giving 0, 0, 1 over 0.15 s.
TEST_P(AnimatedGifTest, FramesFollowDelays) {
    auto image = XHAnimatedFaceGif::animatedImageWithAnimatedGIFData(gif(GetParam().frames));
    ASSERT_TRUE(image);
    EXPECT_EQ(sequence(image), GetParam().sequence);
    EXPECT_NEAR(image->duration(), GetParam().duration, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Gifs, AnimatedGifTest,
    ::testing::Values(GifCase{"delays_10_20_10", {{10, 0}, {20, 1}, {10, 2}}, {0, 1, 1, 2}, 0.4},
                      GifCase{"no_control_block_counts_0_01", {{std::nullopt, 0}, {2, 1}}, {0, 1, 1}, 0.03},
                      GifCase{"equal_delays_once_each", {{5, 3}, {5, 2}}, {3, 2}, 0.1},
                      // a stored 0 reads as the platform's clamped delay, 0.1 s
                      GifCase{"zero_delay_clamped", {{0, 0}, {5, 1}}, {0, 0, 1}, 0.15}),
    [](const auto& info) { return info.param.name; });

// Covers empty data, a bare signature, 64 bytes that are no GIF, a web address and a path that
// does not exist. In each case the result is an empty pointer, so callers have to check it.
TEST(AnimatedGifEdgesTest, BadInputMakesNoImage) {
    EXPECT_FALSE(XHAnimatedFaceGif::animatedImageWithAnimatedGIFData({}));
    EXPECT_FALSE(XHAnimatedFaceGif::animatedImageWithAnimatedGIFData({'G', 'I', 'F', '8', '9', 'a'}));
    fnd::Data junk(64, 0x41);
    EXPECT_FALSE(XHAnimatedFaceGif::animatedImageWithAnimatedGIFData(junk));
    EXPECT_FALSE(XHAnimatedFaceGif::animatedImageWithAnimatedGIFURL("https://example.com/a.gif"));
    EXPECT_FALSE(XHAnimatedFaceGif::animatedImageWithAnimatedGIFURL("/no/such/file.gif"));
    // one very long delay beside a 0.01-s one would need 65 535 repeated frames
    EXPECT_FALSE(XHAnimatedFaceGif::animatedImageWithAnimatedGIFData(gif({{65535, 0}, {1, 1}})));
}

class ViewUtilitiesTest : public testenv::Test {};

TEST_F(ViewUtilitiesTest, GifFromAFile) {
    std::string path = env.root() + "/face.gif";
    auto bytes = gif({{10, 0}, {20, 1}});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the image is read back. Binary mode keeps the bytes from being changed as line ends.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (const std::string& url : {path, "file://" + path}) {
        auto image = XHAnimatedFaceGif::animatedImageWithAnimatedGIFURL(url);
        ASSERT_TRUE(image) << url;
        EXPECT_EQ(sequence(image), (std::vector<int>{0, 1, 1}));
    }
}

TEST_F(ViewUtilitiesTest, BadgeAndRedDotAreMadeOnce) {
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 60, 40));
    // A view that was never given a badge frame reports an empty rectangle.
    EXPECT_EQ(XHBadgeView::badgeViewFrame(*view), ui::Rect());
    XHBadgeView::setBadgeViewFrame(*view, ui::Rect(40.5, -8, 30, 18));
    EXPECT_EQ(XHBadgeView::badgeViewFrame(*view), ui::Rect(40.5, -8, 30, 18));
    // The badge is created by this first call and takes the frame stored at that moment; later
    // calls return the same one.
    auto badge = XHBadgeView::badgeView(*view);
    EXPECT_EQ(badge, XHBadgeView::badgeView(*view));
    EXPECT_EQ(badge->frame(), ui::Rect(40.5, -8, 30, 18));
    XHBadgeView::setBadgeViewFrame(*view, ui::Rect(0, 0, 10, 10));  // a later frame moves nothing
    EXPECT_EQ(badge->frame(), ui::Rect(40.5, -8, 30, 18));

    // Clipping is switched on so that the check below can show it being switched off. The dot sits
    // at x = 60, just past the right edge of a view 60 wide, and would be cut away otherwise.
    view->setClipsToBounds(true);
    auto dot = XHBadgeView::setupCircleBadge(*view);
    EXPECT_EQ(dot, XHBadgeView::setupCircleBadge(*view));
    EXPECT_EQ(view->subviewsOfType<XHCircleView>().size(), 1u);
    EXPECT_EQ(dot->frame(), ui::Rect(60, 0, 8, 8));
    EXPECT_FALSE(view->clipsToBounds());
    EXPECT_FALSE(view->isOpaque());
    EXPECT_TRUE(dot->backgroundColor().isClear());
}

TEST_F(ViewUtilitiesTest, TitleUnderImageOnlyForTypeZero) {
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 80, 80));
    button->setImage(ui::Image::filled({30, 30}, 1, ui::Color::blue()));
    button->setTitle(std::string("相册"));
    XHButtonTitlePosition::setTitlePositionWithType(*button, 1);
    EXPECT_EQ(button->titleEdgeInsets(), ui::EdgeInsets());
    EXPECT_EQ(button->imageEdgeInsets(), ui::EdgeInsets());

    // Both sizes are taken before the insets change, because the expected insets are built from
    // the original layout. For an image rect of 30 × 30 the title's left inset is -30 and its
    // bottom inset -(30 + 2) = -32; the image moves the opposite way by the title's size. Any type
    // but 0 should leave the insets alone, which is checked with 1.
    ui::Size image = button->imageRect().size, title = button->titleRect().size;
    XHButtonTitlePosition::setTitlePositionWithType(*button, 0);
    EXPECT_EQ(button->titleEdgeInsets(), (ui::EdgeInsets{0, -image.width, -(image.height + 2), 0}));
    EXPECT_EQ(button->imageEdgeInsets(), (ui::EdgeInsets{-(title.height + 2), 0, 0, -title.width}));
    EXPECT_GT(button->titleRect().minY(), button->imageRect().maxY());  // the title now sits under the image
}

TEST_F(ViewUtilitiesTest, DisplayTextViewLetsTouchesThroughAndOffersNoActions) {
    auto text = std::make_shared<XHMessageDisplayTextView>(ui::Rect(0, 0, 100, 40));
    EXPECT_FALSE(text->hitTest({10, 10}, nullptr));
    EXPECT_FALSE(text->canPerformAction("copy:"));
    EXPECT_FALSE(text->canPerformAction("select:"));
    // The parent has the same size, so the touch at (10, 10) lies inside both views, and the
    // parent gets it only because the text view declines.
    auto parent = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 40));
    parent->addSubview(text);
    EXPECT_EQ(parent->hitTest({10, 10}, nullptr), parent);

    XHBaseCollectionViewCell cell(ui::Rect(0, 0, 50, 50));
    EXPECT_EQ(cell.frame(), ui::Rect(0, 0, 50, 50));
}

TEST_F(ViewUtilitiesTest, PaintsABadgedButtonWithItsTitleUnderTheImage) {
    auto screen = std::make_shared<ui::View>(ui::Rect(0, 0, 200, 120));
    screen->setBackgroundColor(ui::Color::whiteColor());
    auto button = std::make_shared<ui::Button>(ui::Rect(20, 20, 70, 80));
    button->setImage(ui::Image::named("ff_IconShowAlbum"));
    button->setTitle(std::string("朋友圈"));
    button->setTitleColor(ui::Color::black());
    // Called after the image and title are set, since the insets depend on their sizes.
    XHButtonTitlePosition::setTitlePositionWithType(*button, 0);
    screen->addSubview(button);
    // The frame is stored before badgeView is first called, as it is read only then. The badge
    // reaches from 50 to 76, past the button's width of 70, and starts 6 points above it.
    XHBadgeView::setBadgeViewFrame(*button, ui::Rect(50, -6, 26, 18));
    XHBadgeView::badgeView(*button)->setBadgeText("3");
    auto label = std::make_shared<ui::View>(ui::Rect(120, 30, 50, 30));
    label->setBackgroundColor(ui::Color::white(0.85, 1));
    screen->addSubview(label);
    XHBadgeView::setupCircleBadge(*label);
    spare_test::paint(*screen, env, "view-utilities");
}

}  // namespace
