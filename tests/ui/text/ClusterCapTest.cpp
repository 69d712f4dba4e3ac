#include <gtest/gtest.h>

#include <string>

#include "platform/ui/graphics/GraphicsContext.h"
#include "platform/ui/image/Image.h"
#include "platform/ui/text/ClusterCap.h"
#include "platform/ui/text/TextLayout.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ClusterCapTest : public testenv::Test {};

const std::string kAcute = "\xCC\x81";  // U+0301, two bytes

std::string repeated(const std::string& unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
}

// What is laid out keeps every base and at most the limit of marks after each one.
TEST_F(ClusterCapTest, KeepsBasesAndTheFirstMarksOfEachCluster) {
    const size_t most = ui::ClusterCap::kMostMarks;
    struct Case {
        const char* what;
        std::string text;
        std::string laidOut;
    } cases[] = {
        {"ascii", "hello, world", "hello, world"},
        {"chinese and emoji", "今天天气不错😀👍🏻", "今天天气不错😀👍🏻"},
        {"marks up to the limit", "e" + repeated(kAcute, most), "e" + repeated(kAcute, most)},
        {"one mark past it", "e" + repeated(kAcute, most + 1), "e" + repeated(kAcute, most)},
        {"31000 marks", "e" + repeated(kAcute, 31000), "e" + repeated(kAcute, most)},
        {"two clusters", "a" + repeated(kAcute, 40) + "b" + repeated(kAcute, 40) + "c",
         "a" + repeated(kAcute, most) + "b" + repeated(kAcute, most) + "c"},
        {"marks and joiners alike", "e" + repeated(kAcute + "\u200D", 40), "e" + repeated(kAcute + "\u200D", most / 2)},
        {"many short clusters", repeated("e" + kAcute, 5000), repeated("e" + kAcute, 5000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ClusterCap cap(c.text);
        EXPECT_EQ(cap.text(), c.laidOut);
        EXPECT_EQ(cap.changed(), c.text != c.laidOut);
        EXPECT_EQ(cap.toLayout(c.text.size()), c.laidOut.size());
        EXPECT_EQ(cap.toSource(c.laidOut.size()), c.text.size());
    }
}

// Offsets around a dropped stretch: before it they are the same, inside it they stand at its
// start in the layout, after it they move back by its length, and come back again.
TEST_F(ClusterCapTest, MapsOffsetsBothWays) {
    const size_t most = ui::ClusterCap::kMostMarks;
    const std::string text = "ab" + repeated(kAcute, 100) + "cd";
    ui::ClusterCap cap(text);
    const size_t kept = 2 + most * kAcute.size();        // "ab" and the first marks
    const size_t dropped = (100 - most) * kAcute.size();  // the marks left out
    EXPECT_EQ(cap.toLayout(0), 0u);
    EXPECT_EQ(cap.toLayout(1), 1u);
    EXPECT_EQ(cap.toLayout(kept), kept);
    EXPECT_EQ(cap.toLayout(kept + 10), kept);
    EXPECT_EQ(cap.toLayout(kept + dropped), kept);
    EXPECT_EQ(cap.toLayout(kept + dropped + 1), kept + 1);
    EXPECT_EQ(cap.toSource(kept - 2), kept - 2);
    EXPECT_EQ(cap.toSource(kept), kept + dropped);
    EXPECT_EQ(cap.toSource(kept + 1), kept + dropped + 1);
}

// The laid-out text is the caller's for everything else: a link after a capped cluster is
// found where it is drawn, the caret at the end stands after the last character, and the
// text paints as its capped form does (the marks past the limit were drawn over the others).
TEST_F(ClusterCapTest, LinksCaretsAndPaintingKeepToTheCallersText) {
    const ui::Font font = ui::Font::systemFont(16);
    const std::string head = "e" + repeated(kAcute, 31000) + " ";
    ui::AttributedString text(head + "link", ui::TextAttributes{font, std::nullopt, std::nullopt});
    text.addAttributes(head.size(), 4, ui::TextAttributes{std::nullopt, std::nullopt, std::string("https://x.test")});
    ui::TextLayout layout(text, 200);
    ui::AttributedString capped("e" + repeated(kAcute, ui::ClusterCap::kMostMarks) + " link",
                                ui::TextAttributes{font, std::nullopt, std::nullopt});
    ui::TextLayout reference(capped, 200);
    EXPECT_EQ(layout.size(), reference.size());
    EXPECT_EQ(layout.lineCount(), 1);

    const double linkX = ui::textSize("e" + kAcute + " li", font).width;
    EXPECT_EQ(layout.linkAtPoint({linkX, layout.size().height / 2}), "https://x.test");
    EXPECT_FALSE(layout.linkAtPoint({1, layout.size().height / 2}).has_value());
    EXPECT_EQ(layout.caretRect(static_cast<long>(text.length())).x(), reference.caretRect(static_cast<long>(capped.length())).x());

    auto paint = [&](const ui::AttributedString& s) {
        return ui::Image::draw({200, 40}, 2, [&](ui::GraphicsContext& g) {
            g.setFillColor(ui::Color::whiteColor());
            g.fillRect(ui::Rect(0, 0, 200, 40));
            g.drawText(s, ui::Rect(0, 0, 200, 40));
        }, true);
    };
    auto drawn = paint(text), expected = paint(capped);
    ASSERT_TRUE(drawn && expected);
    int differing = 0;
    for (int y = 0; y < drawn->pixelHeight(); ++y)
        for (int x = 0; x < drawn->pixelWidth(); ++x) differing += !(drawn->colorAt(x, y) == expected->colorAt(x, y));
    EXPECT_EQ(differing, 0);
}

}  // namespace
