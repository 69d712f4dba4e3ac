#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/render/Renderer.h"
#include "platform/ui/scroll/TableViewCell.h"
#include "platform/ui/view/Window.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ui::Rect;
using Accessory = ui::TableViewCell::Accessory;

struct AccessoryCase {
    std::string name;
    Accessory accessory;
    Rect mark;             // where the accessory is drawn, in the cell
    double contentWidth;   // of the content view
    double textEnd;        // where right-aligned detail text ends
    ui::Color markColour;  // the accessory's stroke (white: nothing drawn)
};

void PrintTo(const AccessoryCase& c, std::ostream* os) { *os << c.name; }

// A 320 × 44 row on a white screen, 100 points down, painted at scale 2.
class TableViewCellAccessoryTest : public testenv::Test, public ::testing::WithParamInterface<AccessoryCase> {
protected:
    static constexpr double kTop = 100;

    void SetUp() override { window->makeKeyAndVisible(); }
    ui::ImagePtr paint(const std::shared_ptr<ui::TableViewCell>& cell) {
        cell->setFrame(Rect(0, kTop, 320, 44));
        window->addSubview(cell);
        window->layoutIfNeeded();
        return ui::Renderer::renderScreen(2);
    }
    static bool near(ui::Color c, ui::Color want, double tolerance) {
        return std::abs(c.r - want.r) < tolerance && std::abs(c.g - want.g) < tolerance && std::abs(c.b - want.b) < tolerance;
    }
    // Pixels of a rectangle of the cell (in points) within a tolerance of a colour.
    static int count(const ui::ImagePtr& shot, Rect r, ui::Color want, double tolerance) {
        int n = 0;
        for (int y = int((kTop + r.y()) * 2); y < int((kTop + r.maxY()) * 2); ++y)
            for (int x = int(r.x() * 2); x < int(r.maxX() * 2); ++x) n += near(shot->colorAt(x, y), want, tolerance);
        return n;
    }
    // The right edge (points) of the rightmost visible ink of the row left of `before`.
    static double inkEnd(const ui::ImagePtr& shot, double before) {
        for (int x = int(before * 2) - 1; x >= 0; --x)
            for (int y = int(kTop * 2); y < int((kTop + 44) * 2) - 2; ++y)
                if (auto c = shot->colorAt(x, y); c.r + c.g + c.b < 2.4) return (x + 1) / 2.0;
        return 0;
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
};

// Each accessory is drawn at the right edge, and the content view and the detail text end
// short of it.
TEST_P(TableViewCellAccessoryTest, DrawnClearOfTheDetail) {
    const auto& c = GetParam();
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Value1, "row");
    cell->setText("昵称");
    cell->setDetailText("一个很长的名字");
    cell->setAccessoryType(c.accessory);
    auto shot = paint(cell);
    ASSERT_TRUE(shot);

    EXPECT_EQ(cell->accessoryRect(), c.mark);
    EXPECT_EQ(cell->contentView()->frame(), Rect(0, 0, c.contentWidth, 44));
    if (c.accessory == Accessory::None) {
        // Nothing right of the text's margin.
        EXPECT_EQ(count(shot, Rect(306, 0, 14, 43), ui::Color::whiteColor(), 0.01), 28 * 86);
    } else {
        // The mark's stroke in its own colour, and nothing of it outside its box.
        EXPECT_GT(count(shot, c.mark, c.markColour, 0.04), 40);
        EXPECT_EQ(count(shot, Rect(c.mark.maxX() + 1, 0, 320 - c.mark.maxX() - 1, 43), ui::Color::whiteColor(), 0.01),
                  int(320 - c.mark.maxX() - 1) * 2 * 86);
    }
    // The right-aligned detail ends at its edge: the margin, or just before the accessory.
    double end = inkEnd(shot, c.accessory == Accessory::None ? 320 : c.mark.x() - 1);
    EXPECT_LE(end, c.textEnd + 0.5);
    EXPECT_GE(end, c.textEnd - 3);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TableViewCellAccessoryTest,
    ::testing::Values(AccessoryCase{"none", Accessory::None, Rect(), 320, 305, ui::Color::whiteColor()},
                      AccessoryCase{"disclosure", Accessory::DisclosureIndicator, Rect(297, 15.5, 8, 13), 287, 287,
                                    ui::Color::rgb(199, 199, 204)},
                      AccessoryCase{"checkmark", Accessory::Checkmark, Rect(291, 16.5, 14, 11), 281, 281,
                                    ui::Color::rgb(0, 122, 255)}),
    [](const auto& info) { return info.param.name; });

// A view laid against the content view's right edge follows the accessory as it comes and goes.
TEST_F(TableViewCellAccessoryTest, ContentFollowsTheAccessoryWhenItChanges) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, "row");
    paint(cell);
    auto value = std::make_shared<ui::View>(Rect(320 - 15 - 100, 0, 100, 44));
    value->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    cell->contentView()->addSubview(value);
    cell->setAccessoryType(Accessory::DisclosureIndicator);
    window->layoutIfNeeded();
    EXPECT_EQ(value->frame().maxX(), 287 - 15);
    EXPECT_LT(value->convertRectToView(value->bounds(), cell).maxX(), cell->accessoryRect().x());
    cell->setAccessoryType(Accessory::None);
    window->layoutIfNeeded();
    EXPECT_EQ(value->frame().maxX(), 305);
}

}  // namespace
