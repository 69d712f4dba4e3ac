/*
 * Checks that a stock label reuses its text layouts between paints and still draws the very same
 * pixels as a label that lays its text out on every paint. Both labels get the same set-up and sit
 * in identical scenes, and the two rendered images are compared byte by byte. Layout work is
 * measured as the difference between two readings of the calling thread's cache counter, so the
 * order of clearing, painting and reading decides what a count means. One test repaints an
 * unchanged label, the other applies a run of changes that build on each other.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/text/TextLayoutCache.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Color;
using ui::Rect;

// A missing image or a difference in size or stride counts as unequal, which also keeps the memcmp
// over stride times height inside both buffers.
bool samePixels(const ui::ImagePtr& a, const ui::ImagePtr& b) {
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    // Cairo may hold back drawing, so both surfaces are flushed before their bytes are read
    // directly.
    cairo_surface_flush(a->surface());
    cairo_surface_flush(b->surface());
    int stride = cairo_image_surface_get_stride(a->surface());
    if (stride != cairo_image_surface_get_stride(b->surface())) return false;
    return std::memcmp(cairo_image_surface_get_data(a->surface()), cairo_image_surface_get_data(b->surface()),
                       size_t(stride) * size_t(a->pixelHeight())) == 0;
}

// The label as it drew before layouts were kept: its text laid out afresh for every paint
// (the label's own measuring, then a new layout drawn in the text colour).
class LaidOutAfresh : public ui::Label {
public:
    using ui::Label::Label;
    void drawTextInRect(ui::GraphicsContext& g, Rect rect) override {
        if (text().empty()) return;
        ui::AttributedString s = effectiveText();
        ui::TextAttributes defaults = s.defaults();
        // Halves whatever alpha the colour already has: 1.0 becomes 0.5 and 0.8 becomes 0.4. This
        // relies on effectiveText() filling in a default colour, since the optional is
        // dereferenced here and again below.
        if (!isEnabled()) defaults.color = defaults.color->withAlpha(defaults.color->a * 0.5);
        s.setDefaults(defaults);
        Rect textRect = textRectForBounds(rect, numberOfLines());
        // The height is taken out of a one-line layout, so a low label cannot change how its line
        // is cut.
        if (numberOfLines() == 1) textRect.size.height = 0;
        // Built directly rather than fetched from the cache, so this layout can neither be reused
        // by a later paint nor hide a stale one in the label under test.
        ui::TextLayout layout(s, textRect.width(), textRect.height(), numberOfLines());
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        const Color c = *defaults.color;
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        layout.fill(cr, textRect.origin);
        cairo_restore(cr);
    }
};

// Only differences between two readings are used, because the tests never assume that the counter
// starts at zero or that removeAll() resets it.
size_t layoutsMade() { return ui::TextLayoutCache::forThisThread().madeCount(); }

// setUp is run on both labels of a test, so that they differ in nothing but how they draw.
struct LabelCase {
    const char* name;
    std::function<void(ui::Label&)> setUp;
};

void styled(ui::Label& label, const std::string& text, int lines, ui::TextAlignment alignment) {
    label.setFont(ui::Font::boldSystemFont(15));
    label.setTextColor(Color::rgb(51, 51, 51));
    label.setText(text);
    label.setNumberOfLines(lines);
    label.setTextAlignment(alignment);
}

// The fonts and strings are made inside the lambdas, thus when a test runs them and not during
// static initialization.
const LabelCase kLabelCases[] = {
    {"OneLine", [](ui::Label& l) { styled(l, "云朵里的鱼 cloud", 1, ui::TextAlignment::Left); }},
    {"OneLineTruncated",
     [](ui::Label& l) { styled(l, "今天的晚霞好美，下班路上停下来看了好久，真的很久", 1, ui::TextAlignment::Center); }},
    {"WrappedLines",
     [](ui::Label& l) { styled(l, "有没有人和我一样，周末只想在家睡觉 and nothing else at all", 0, ui::TextAlignment::Center); }},
    {"TwoLinesCut",
     [](ui::Label& l) { styled(l, "第一次自己做蛋糕，虽然有点塌但是很好吃，下次还要做更大的", 2, ui::TextAlignment::Right); }},
    {"AttributedRuns",
     [](ui::Label& l) {
         ui::AttributedString s("北京市 · 3条评论 · 刚刚");
         // The range counts UTF-8 bytes: the first three characters take 3 bytes each, so 0 to 9
         // covers exactly them and ends before the space.
         s.addAttributes(0, 9, ui::TextAttributes{ui::Font::boldSystemFont(13), Color::red(), std::nullopt});
         l.setAttributedText(s);
     }},
};

// A label on a white screen, painted as a whole at scale 2.
struct LabelScene {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::Label> label;
    // The label leaves a margin of the 200 by 80 root around it, so text drawn outside its frame
    // would also show up in the comparison.
    explicit LabelScene(std::shared_ptr<ui::Label> l) : label(std::move(l)) {
        root = std::make_shared<ui::View>(Rect(0, 0, 200, 80));
        root->setBackgroundColor(Color::whiteColor());
        label->setFrame(Rect(10, 10, 170, 60));
        root->addSubview(label);
    }
    ui::ImagePtr paint() { return ui::Renderer::render(*root, 2); }
};

class LabelLayoutTest : public testenv::Test, public testing::WithParamInterface<LabelCase> {};

TEST_P(LabelLayoutTest, LaysOutOncePaintsAsAfresh) {
    LabelScene afresh(std::make_shared<LaidOutAfresh>());
    GetParam().setUp(*afresh.label);
    LabelScene kept(std::make_shared<ui::Label>());
    GetParam().setUp(*kept.label);

    auto reference = afresh.paint();
    // Cleared after the reference is painted, since that paint's measuring may have left layouts
    // that would make the first count too low.
    ui::TextLayoutCache::forThisThread().removeAll();
    size_t before = layoutsMade();
    EXPECT_TRUE(samePixels(kept.paint(), reference)) << "first paint";
    size_t made = layoutsMade();
    EXPECT_LE(made - before, 2u);  // the measuring layout and the drawn one
    EXPECT_TRUE(samePixels(kept.paint(), reference)) << "second paint";
    EXPECT_EQ(layoutsMade(), made) << "a repaint lays nothing out";
}

// Whatever changes the text's layout lays it out again, and the paint shows the change.
TEST_P(LabelLayoutTest, ChangesLayOutAgain) {
    struct Change {
        const char* name;
        std::function<void(ui::Label&)> apply;
        bool onlyWhenWrapping = false;  // one line is laid out whatever the height
    };
    // The changes are applied in this order to the same two labels and are not undone. The height
    // entry keeps the width of 90 set just before it, so only the height differs, and the lines
    // and alignment entries toggle so that they change something in every case.
    const Change changes[] = {
        {"text", [](ui::Label& l) { l.setText("楼下的桂花开了，整条街都是香的"); }},
        {"font", [](ui::Label& l) { l.setFont(ui::Font::systemFont(11)); }},
        {"colour", [](ui::Label& l) { l.setTextColor(Color::rgb(200, 30, 90)); }},
        {"width", [](ui::Label& l) { l.setFrame(Rect(10, 10, 90, 60)); }},
        {"height", [](ui::Label& l) { l.setFrame(Rect(10, 10, 90, 22)); }, true},
        {"lines", [](ui::Label& l) { l.setNumberOfLines(l.numberOfLines() == 1 ? 0 : 1); }},
        {"alignment",
         [](ui::Label& l) {
             l.setTextAlignment(l.textAlignment() == ui::TextAlignment::Right ? ui::TextAlignment::Left
                                                                              : ui::TextAlignment::Right);
         }},
        {"disabled", [](ui::Label& l) { l.setEnabled(false); }},
    };
    ui::TextLayoutCache::forThisThread().removeAll();  // every state below is new to the cache
    LabelScene kept(std::make_shared<ui::Label>());
    GetParam().setUp(*kept.label);
    LabelScene afresh(std::make_shared<LaidOutAfresh>());
    GetParam().setUp(*afresh.label);
    // Lays out the starting state, so that layouts counted in the loop come from the change and
    // not from a first paint.
    kept.paint();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(*kept.label);
        change.apply(*afresh.label);
        auto reference = afresh.paint();  // its measuring goes through the cache: counted first
        size_t made = layoutsMade();
        auto painted = kept.paint();
        // For a single line a new height may or may not make a layout, so the count is left
        // unchecked there; the pixels are compared either way.
        if (!change.onlyWhenWrapping || kept.label->numberOfLines() != 1) {
            EXPECT_GT(layoutsMade(), made);
        }
        EXPECT_TRUE(samePixels(painted, reference));
    }
}

// The name becomes part of the test's name, for which GoogleTest takes only letters, digits and
// underscores, and each must be unique.
std::string labelCaseName(const testing::TestParamInfo<LabelCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Labels, LabelLayoutTest, testing::ValuesIn(kLabelCases), labelCaseName);

}  // namespace
