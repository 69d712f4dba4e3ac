/*
 * Checks how images are encoded, decoded, found by name, transformed and refused when too large.
 * Most sources are a red and a blue half or flat colours, so a sampled pixel shows which part or
 * file it came from. Animated input is produced in memory by a small GIF writer, which lets the
 * tests choose frame count and delay. The limit tests encode their input first and only then lower
 * the caps in the shared settings, so that decoding is what gets refused.
 */
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <cstdlib>
#include <future>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PixelTestSupport.h"

namespace {

using ui::Color;
using ui::Image;
using ui::ImagePtr;
using ui::Rect;

// Left half red, right half blue.
ImagePtr halves(ui::Size size, double scale) {
    return Image::draw(size, scale, [&](ui::GraphicsContext& g) {
        g.setFillColor(Color::red());
        g.fillRect(Rect(0, 0, size.width / 2, size.height));
        g.setFillColor(Color::blue());
        g.fillRect(Rect(size.width / 2, 0, size.width / 2, size.height));
    });
}

// A GIF with one solid frame per colour, made with the library's encoder.
fnd::Data makeGif(const std::vector<GifColorType>& colours, int delayCentiseconds) {
    struct Sink {
        fnd::Data bytes;
    } sink;
    // The encoder calls this for each piece of output. It reaches the buffer through UserData, the
    // pointer given to EGifOpen, and returning n reports that all bytes were taken.
    auto write = [](GifFileType* gif, const GifByteType* data, int n) {
        auto* s = static_cast<Sink*>(gif->UserData);
        s->bytes.insert(s->bytes.end(), data, data + n);
        return n;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, write, &error);
    // Room for four colours, one per frame, so callers must pass at most four. Unused entries stay
    // black, and the size stays 4 because a GIF colour map must have a power of two entries.
    GifColorType palette[4] = {};
    for (size_t i = 0; i < colours.size() && i < 4; ++i) palette[i] = colours[i];
    ColorMapObject* map = GifMakeMapObject(4, palette);
    EGifPutScreenDesc(gif, 4, 4, 2, 0, map);
    const char* loop = "NETSCAPE2.0";
    GifByteType sub[3] = {1, 0, 0};
    // An application extension asking viewers to loop the animation. Leader, 11-byte name, data
    // and trailer must come in this order, and here they precede the first frame.
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, loop);
    EGifPutExtensionBlock(gif, 3, sub);
    EGifPutExtensionTrailer(gif);
    for (size_t f = 0; f < colours.size(); ++f) {
        // Applies to the image that follows it, so it is written again before every frame. The
        // delay is in hundredths of a second.
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delayCentiseconds, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        size_t len = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext);
        EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr);
        // Frame f is filled with palette index f, which makes it solid in the colour passed at
        // that position.
        GifPixelType line[4] = {GifPixelType(f), GifPixelType(f), GifPixelType(f), GifPixelType(f)};
        for (int y = 0; y < 4; ++y) EGifPutLine(gif, line, 4);
    }
    // Closing writes the end of the file, so the bytes are complete only after this call. The
    // colour map belongs to this function and is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return sink.bytes;
}

class ImageTest : public testenv::Test {};

TEST_F(ImageTest, PngAndJpegRoundTripKeepSizeAndColours) {
    // Drawn on another thread, as image work is done off the main one.
    ImagePtr image = std::async(std::launch::async, [] { return halves({20, 10}, 2); }).get();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (ui::Size{20, 10}));
    EXPECT_EQ(image->pixelWidth(), 40);

    auto png = image->pngData();
    ASSERT_TRUE(png);
    // PNG pixels are read back at the scale passed here: 40 x 20 pixels at 2 are again 20 x 10
    // points. The JPEG below is decoded without a scale and measures 40 x 20 points.
    ImagePtr fromPng = Image::fromData(*png, 2);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->size(), image->size());
    // PNG is lossless, so no tolerance is given; the JPEG colours get 0.08 and are sampled well
    // away from the boundary at column 20.
    EXPECT_COLOR(fromPng->colorAt(5, 5), Color::red(), 0);
    EXPECT_COLOR(fromPng->colorAt(35, 15), Color::blue(), 0);

    auto jpeg = image->jpegData(0.9);
    ASSERT_TRUE(jpeg);
    ImagePtr fromJpeg = Image::fromData(*jpeg);
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->size(), (ui::Size{40, 20}));
    EXPECT_COLOR(fromJpeg->colorAt(5, 10), Color::red(), 0.08);
    EXPECT_COLOR(fromJpeg->colorAt(34, 10), Color::blue(), 0.08);
    EXPECT_LT(image->jpegData(0.1)->size(), jpeg->size());
}

TEST_F(ImageTest, BytesThatAreNoPictureGiveNoImage) {
    // Nothing at all, plain text, and then the opening bytes of three formats with no usable
    // picture behind them.
    std::vector<fnd::Data> cases = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3},
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'},
        {'G', 'I', 'F', '8', '9', 'a', 4, 0},
    };
    auto png = halves({4, 4}, 1)->pngData();
    // Half of a valid PNG: its header is good, so this checks that a truncated picture is refused
    // rather than returned partly decoded.
    cases.push_back(fnd::Data(png->begin(), png->begin() + long(png->size() / 2)));
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Image::fromData(cases[i]), nullptr) << "case " << i;
}

TEST_F(ImageTest, GifFramesDecodeAsAnAnimatedImage) {
    fnd::Data gif = makeGif({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 20);
    ImagePtr image = Image::fromData(gif);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->isAnimated());
    ASSERT_EQ(image->frames().size(), 3u);
    // Three frames of 20 hundredths of a second each.
    EXPECT_NEAR(image->duration(), 0.6, 1e-9);
    EXPECT_EQ(image->size(), (ui::Size{4, 4}));
    EXPECT_COLOR(image->frames()[0]->colorAt(1, 1), Color::red(), 0);
    EXPECT_COLOR(image->frames()[1]->colorAt(1, 1), Color::green(), 0);
    EXPECT_COLOR(image->frames()[2]->colorAt(1, 1), Color::blue(), 0);
    EXPECT_COLOR(image->colorAt(1, 1), Color::red(), 0);  // shows its first frame

    // The writer adds the loop extension here too, so it is the single frame that makes the image
    // a still one.
    ImagePtr still = Image::fromData(makeGif({{0, 255, 0}}, 0));
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->isAnimated());
}

TEST_F(ImageTest, NamedImagesPreferTwiceScaleAndKeepNamesAsTheyAre) {
    std::string dir = fnd::paths::join(env.root(), "bundle");
    ASSERT_FALSE(fnd::paths::ensureDirectory(fnd::paths::join(dir, "images")).has_value());
    // An ASSERT inside a lambda leaves only the lambda: a failed write is recorded, but the test
    // goes on to the next line.
    auto write = [&](const std::string& name, const ImagePtr& img, bool jpeg) {
        auto bytes = jpeg ? img->jpegData(0.9) : img->pngData();
        ASSERT_FALSE(fnd::paths::writeFileAtomically(fnd::paths::join(dir, name), *bytes).has_value());
    };
    write("icon.png", Image::filled({10, 10}, 1, Color::red()), false);
    // 20 x 20 pixels, the same 10 x 10 points as the red file. Only colour and scale tell which of
    // the two was loaded.
    write("icon@2x.png", Image::filled({10, 10}, 2, Color::blue()), false);
    write("images/photo-1&2.jpg", Image::filled({8, 6}, 1, Color::green()), true);
    write("plain.png", Image::filled({3, 3}, 1, Color::black()), false);
    // Set after the files are written and before the first lookup by name.
    setenv("APP_RESOURCE_DIR", dir.c_str(), 1);

    ImagePtr icon = Image::named("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->size(), (ui::Size{10, 10}));
    EXPECT_COLOR(icon->colorAt(3, 3), Color::blue(), 0);
    // Giving the extension still leads to the twice-scale file.
    EXPECT_EQ(Image::named("icon.png")->scale(), 2);

    // Found in the images subdirectory without naming it, with the ampersand and hyphen taken
    // literally.
    ImagePtr photo = Image::named("photo-1&2.jpg");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), (ui::Size{8, 6}));
    ASSERT_TRUE(Image::named("plain"));
    EXPECT_EQ(Image::named("plain")->scale(), 1);

    EXPECT_EQ(Image::named("missing"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
    // From the bundle directory this path leads back to an icon that exists, so null means the
    // name itself was refused.
    EXPECT_EQ(Image::named("../bundle/icon.png"), nullptr);
    unsetenv("APP_RESOURCE_DIR");
}

TEST_F(ImageTest, ScalingCroppingRoundingAndBlur) {
    ImagePtr image = halves({40, 20}, 1);
    // Fitting takes the smaller factor, 20 / 40 = 0.5, which gives 20 x 10.
    EXPECT_EQ(image->scaledToFit({20, 20})->size(), (ui::Size{20, 10}));
    // Filling takes the larger factor, 20 / 20 = 1, and cuts the width to the middle 20 columns,
    // 10 to 30. The colours then meet at column 10, with red at 2 and blue at 17.
    ImagePtr fill = image->scaledToFill({20, 20});
    EXPECT_EQ(fill->size(), (ui::Size{20, 20}));
    EXPECT_COLOR(fill->colorAt(2, 10), Color::red());
    EXPECT_COLOR(fill->colorAt(17, 10), Color::blue());

    // Columns 25 to 35 lie wholly in the blue half, which starts at 20. A rectangle wholly outside
    // the image gives null instead of an empty picture.
    ImagePtr crop = image->cropped(Rect(25, 5, 10, 10));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->size(), (ui::Size{10, 10}));
    EXPECT_COLOR(crop->colorAt(5, 5), Color::blue(), 0);
    EXPECT_EQ(image->cropped(Rect(100, 100, 5, 5)), nullptr);

    ImagePtr round = image->withRoundedCorners(8);
    EXPECT_EQ(round->colorAt(0, 0).a, 0);
    EXPECT_COLOR(round->colorAt(20, 10), Color::blue(), 0.1);

    ImagePtr blurred = image->blurred(6);
    // Column 20 is where the halves meet, so both colours must be present after the blur, while
    // column 2 is far enough away to stay red.
    Color edge = blurred->colorAt(20, 10);
    EXPECT_GT(edge.r, 0.2);
    EXPECT_GT(edge.b, 0.2);
    EXPECT_COLOR(blurred->colorAt(2, 10), Color::red(), 0.02);
    Color tinted = image->blurred(6, Color::white(1, 0.5))->colorAt(2, 10);
    // Red has no green, so half-strength white over it gives 0 x 0.5 + 1 x 0.5 = 0.5.
    EXPECT_NEAR(tinted.g, 0.5, 0.05);
}

}  // namespace

namespace {

class ImageLimitTest : public testenv::Test {};

// A tiny file may declare a huge picture: the size in its header is refused before decoding.
TEST_F(ImageLimitTest, DeclaredSizesPastTheCapGiveNoImage) {
    // 29 bytes declaring a 7426 x 16384 screen.
    const uint8_t tiny[] = {'G', 'I', 'F', '8', '9', 'a', 0x02, 0x1d, 0x00, 0x40, 0x00, 0x00, 0x00, 0x2c, 0x00,
                            0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // 7426 x 16384 is 121,667,584 pixels, about seven times the 16,777,216 that 4096 x 4096
    // allows.
    EXPECT_FALSE(Image::fromData(fnd::Data(std::begin(tiny), std::end(tiny))));
    // At the default cap (4096 x 4096 a frame) a 64-point picture decodes; a lower cap refuses it.
    auto picture = halves({64, 64}, 1);
    auto png = picture->pngData();
    auto jpeg = picture->jpegData(0.9);
    ASSERT_TRUE(png && jpeg);
    EXPECT_TRUE(Image::fromData(*png));
    EXPECT_TRUE(Image::fromData(*jpeg));
    // One pixel below the 4096 the picture has. Setting the cap to exactly 4096 further down lets
    // it through, so the limit is inclusive.
    fnd::Settings::shared()->set("image_max_frame_pixels", std::to_string(64 * 64 - 1));
    EXPECT_FALSE(Image::fromData(*png));
    EXPECT_FALSE(Image::fromData(*jpeg));
    fnd::Settings::shared()->set("image_max_frame_pixels", std::to_string(64 * 64));
    EXPECT_TRUE(Image::fromData(*png));
}

TEST_F(ImageLimitTest, AllFramesOfAnAnimationShareOneCap) {
    fnd::Data three = makeGif({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 20);
    fnd::Data two = makeGif({{255, 0, 0}, {0, 255, 0}}, 20);
    // Room for 32 pixels in all. Three frames of 16 need 48 and are refused, while two need
    // exactly 32 and pass. A single frame is well within the cap, so it is the sum that counts.
    fnd::Settings::shared()->set("image_max_total_pixels", std::to_string(2 * 4 * 4));
    EXPECT_FALSE(Image::fromData(three));
    auto image = Image::fromData(two);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frames().size(), 2u);
}

}  // namespace
