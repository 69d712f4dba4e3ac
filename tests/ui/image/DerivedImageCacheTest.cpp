/*
 * Checks a shared cache of images made from a source picture, first directly and then through
 * ImageView. A lookup passes the source, a key and a function that makes the image, and counting
 * calls of that function tells hits from misses. The view tests compare rendered pixels with the
 * same picture drawn directly, so a stale or wrong copy would show. The cache outlives a single
 * view, so the tests empty it before they rely on exact counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/DerivedImageCache.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/render/ContentModeLayout.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Color;
using ui::DerivedImageCache;
using ui::Image;
using ui::ImagePtr;
using ui::Rect;

class DerivedImageCacheTest : public testenv::Test {};

// The largest difference of one premultiplied channel between two bitmaps of the same size.
double largestDifference(const ImagePtr& a, const ImagePtr& b) {
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The loops stop at the smaller size, so a mismatch is reported without reading outside either
    // bitmap.
    EXPECT_EQ(a->pixelWidth(), b->pixelWidth());
    EXPECT_EQ(a->pixelHeight(), b->pixelHeight());
    double worst = 0;
    for (int y = 0; y < std::min(a->pixelHeight(), b->pixelHeight()); ++y)
        for (int x = 0; x < std::min(a->pixelWidth(), b->pixelWidth()); ++x) {
            Color p = a->colorAt(x, y), q = b->colorAt(x, y);
            // Weighting by alpha makes the colour of fully transparent pixels irrelevant: red and
            // blue at alpha 0 differ by 0.
            for (auto [u, v] : {std::pair{p.r * p.a, q.r * q.a}, {p.g * p.a, q.g * q.a}, {p.b * p.a, q.b * q.a}, {p.a, q.a}})
                worst = std::max(worst, std::fabs(u - v));
        }
    return worst;
}

// Stripes, so that scaling and stretching show in the pixels.
ImagePtr stripes(ui::Size size, double scale, Color a, Color b) {
    return Image::draw(size, scale, [&](ui::GraphicsContext& g) {
        for (int x = 0; x < int(size.width); x += 4) {
            // Even stripes take b and odd ones a, so the picture starts with b at x = 0 and
            // changes to a at x = 4.
            g.setFillColor((x / 4) % 2 ? a : b);
            g.fillRect(Rect(x, 0, 4, size.height));
        }
    });
}

TEST_F(DerivedImageCacheTest, KeepsWhatIsMadeOfOnePictureAndNeverServesAnother) {
    auto cache = DerivedImageCache::shared();
    int made = 0;
    auto make = [&] {
        ++made;
        return Image::filled({10, 10}, 1, Color::red());
    };
    auto first = Image::filled({10, 10}, 1, Color::blue());
    DerivedImageCache::Key key{20, 20, 2, 0};
    auto kept = cache->imageFor(first, key, make);
    // Compares pointers, so the second call must return the very same image, not an equal one.
    EXPECT_EQ(cache->imageFor(first, key, make), kept);
    EXPECT_EQ(made, 1);

    struct Case {
        const char* name;
        DerivedImageCache::Key key;
    };
    // Each case departs from the first key in the part its name gives and must be made anew. If
    // the cache ignored one of these parts, a picture made for another size, scale or shape would
    // be returned.
    for (const Case& c : {Case{"other width", {21, 20, 2, 0}}, Case{"other height", {20, 19, 2, 0}},
                          Case{"other scale", {20, 20, 3, 0}}, Case{"other variant", {20, 20, 2, 1}},
                          Case{"other placement", {20, 20, 2, 0, Rect(0, -0.5, 10, 11)}},
                          Case{"other corner radius", {20, 20, 2, 0, Rect(), 4}}}) {
        SCOPED_TRACE(c.name);
        int before = made;
        cache->imageFor(first, c.key, make);
        EXPECT_EQ(made, before + 1);
    }

    // Another picture with the same size and content is another source; so is a picture made
    // after the first one is gone (even where it takes the freed one's address).
    auto twin = Image::filled({10, 10}, 1, Color::blue());
    int before = made;
    cache->imageFor(twin, key, make);
    EXPECT_EQ(made, before + 1);
    first.reset();
    // Each picture dies at the end of its turn, so the next may get the same address. Recognising
    // sources by bare address would then return the image made for a dead one; several turns make
    // such reuse likely.
    for (int i = 0; i < 8; ++i) {
        auto later = Image::filled({10, 10}, 1, Color::green());
        before = made;
        cache->imageFor(later, key, make);
        EXPECT_EQ(made, before + 1);
    }

    // A failed make keeps nothing; the byte limit drops the least recently used first.
    auto source = Image::filled({1, 1}, 1, Color::red());
    // Emptied so that the counts below cover only what follows.
    cache->removeAll();
    EXPECT_EQ(cache->imageFor(source, {1, 1, 1, 0}, [] { return ImagePtr(); }), nullptr);
    EXPECT_EQ(cache->count(), 0u);
    ui::Size big{1024, 1024};  // 4 MB each
    // Rounds down to the number of whole images under the limit, at 4 bytes a pixel.
    size_t fits = DerivedImageCache::kByteLimit / (1024 * 1024 * 4);
    // Runs fits + 1 times, one more than there is room for. The index is the key's first field, so
    // the entries are distinct and entry 0 is the oldest when the limit is passed.
    for (size_t i = 0; i <= fits; ++i)
        cache->imageFor(source, {int(i), 1, 1, 0}, [&] { return Image::filled(big, 1, Color::red()); });
    EXPECT_EQ(cache->count(), fits);
    EXPECT_LE(cache->byteCount(), DerivedImageCache::kByteLimit);
    before = made;
    // Entry 0 must be the one dropped, so asking for it calls the maker again.
    cache->imageFor(source, {0, 1, 1, 0}, [&] {
        ++made;
        return Image::filled(big, 1, Color::red());
    });
    EXPECT_EQ(made, before + 1);  // the oldest went
}

TEST_F(DerivedImageCacheTest, ImageViewsDrawTheKeptCopyExactlyAsThePicture) {
    // A resizable picture drawn piece by piece, and a large still picture shrunk.
    auto bubble = stripes({30, 32}, 2, Color::rgb(40, 120, 220), Color::whiteColor())->resizable({15, 14, 15, 14});
    // 400 x 300 pixels shown in 80 x 60, a fivefold reduction with the proportions kept.
    auto photo = stripes({200, 150}, 2, Color::red(), Color::blue());
    for (const auto& [name, picture, size] :
         {std::tuple{"resizable", bubble, ui::Size{90, 57}}, std::tuple{"large still", photo, ui::Size{40, 30}}}) {
        SCOPED_TRACE(name);
        DerivedImageCache::shared()->removeAll();
        auto view = std::make_shared<ui::ImageView>(Rect(0, 0, size.width, size.height));
        view->setImage(picture);
        auto painted = ui::Renderer::render(*view, 2);
        // Shows that rendering went through the cache; without it the pixel comparison would say
        // nothing about the kept copy.
        ASSERT_EQ(DerivedImageCache::shared()->count(), 1u);
        // The reference: the picture painted straight into a context, placed by the view's own
        // content mode and bounds, so changes to the view's frame are followed.
        auto drawn = [&](const ImagePtr& p) {
            return Image::draw(view->bounds().size, 2, [&](ui::GraphicsContext& g) {
                g.drawImage(*p, ui::contentRect(view->contentMode(), p->size(), view->bounds()));
            });
        };
        auto direct = drawn(picture);
        // Allows a rounding difference of one step in an 8-bit channel but not two.
        EXPECT_LT(largestDifference(painted, direct), 1.5 / 255);

        // A second view of the same picture and size shares the copy; another picture or
        // another size is drawn anew and shows itself.
        auto twin = std::make_shared<ui::ImageView>(Rect(0, 0, size.width, size.height));
        twin->setImage(picture);
        EXPECT_LT(largestDifference(ui::Renderer::render(*twin, 2), direct), 1.5 / 255);
        EXPECT_EQ(DerivedImageCache::shared()->count(), 1u);
        // Same kind and size as the first picture, so the colours alone tell whether the old copy
        // was shown.
        auto other = picture->isResizable()
                         ? stripes({30, 32}, 2, Color::green(), Color::black())->resizable({15, 14, 15, 14})
                         : stripes({200, 150}, 2, Color::green(), Color::black());
        view->setImage(other);
        auto repainted = ui::Renderer::render(*view, 2);
        EXPECT_LT(largestDifference(repainted, drawn(other)), 1.5 / 255);
        view->setFrame(Rect(0, 0, size.width + 10, size.height));
        EXPECT_LT(largestDifference(ui::Renderer::render(*view, 2), drawn(other)), 1.5 / 255);
        // The first picture, the other one at the same size, and the other one 10 points wider.
        EXPECT_EQ(DerivedImageCache::shared()->count(), 3u);
    }
}

}  // namespace
