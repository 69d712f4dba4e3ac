/*
 * Checks a filter panel that drops down to show a row of segments. The table-driven suite sends a
 * stored string through savedIndex and uses that one index both to build the segments and to look
 * up the filter code. The fixture suite puts a panel in a visible window, then opens and closes
 * it, with runFor letting the movement pass before the settled state is checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "app/shell/TQFilterPanel.h"
#include "platform/ui/view/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A saved segment index, as stored in the preferences, and what it selects and filters by.
struct SavedCase {
    std::string name;
    std::optional<std::string> saved;
    long selected;                // the segment shown selected (-1: none)
    std::optional<int64_t> code;  // the filter code asked for
};

// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

class FilterPanelSavedTest : public testenv::Test, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(FilterPanelSavedTest, FiltersBySavedIndex) {
    const auto& c = GetParam();
    auto panel = TQFilterPanel::make(64, 320, 80);
    const long index = TQFilterPanel::savedIndex(c.saved);
    auto segment = panel->addSegments({"全部", "普通", "变身"}, 20, index);
    EXPECT_EQ(segment->selectedSegmentIndex(), c.selected);
    EXPECT_EQ(TQFilterPanel::filterCode(index), c.code);
    EXPECT_TRUE(segment->isHidden()) << "segments wait for the panel to open";
}

// The filter code is not the index: index 0 gives code 2, 1 gives 0 and 2 gives 1. Text that is no
// number falls back to index 0, but a number outside the three segments does not: "7" and "-3"
// select nothing and give no code.
const SavedCase kSavedCases[] = {
    {"nothing_saved_is_all", std::nullopt, 0, 2},
    {"all", std::string("0"), 0, 2},
    {"first_choice", std::string("1"), 1, 0},
    {"second_choice", std::string("2"), 2, 1},
    {"beyond_the_segments", std::string("7"), -1, std::nullopt},
    {"negative", std::string("-3"), -1, std::nullopt},
    {"not_a_number_is_all", std::string("abc"), 0, 2},
    {"empty_is_all", std::string(""), 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Saved, FilterPanelSavedTest, ::testing::ValuesIn(kSavedCases),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name, 24); });

class FilterPanelTest : public testenv::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->addSubview(panel);
        segment = panel->addSegments({"全部", "男", "女"}, 20, 0);
    }
    // Holds only once the movement has ended, since the segments stay hidden while the panel is
    // still opening. The top edge stays at 64 in both states, so only the height changes.
    void expectOpen(bool open) {
        EXPECT_EQ(panel->isOpen(), open);
        EXPECT_DOUBLE_EQ(panel->frame().height(), open ? 80 : 0);
        EXPECT_DOUBLE_EQ(panel->frame().y(), 64);
        EXPECT_EQ(segment->isHidden(), !open);
        EXPECT_EQ(panel->boundary()->isHidden(), !open);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
    std::shared_ptr<TQFilterPanel> panel = TQFilterPanel::make(64, 320, 80);
    std::shared_ptr<ui::SegmentedControl> segment;
};

TEST_F(FilterPanelTest, OpensAndCloses) {
    expectOpen(false);
    panel->setOpen(true);
    EXPECT_TRUE(segment->isHidden()) << "the segments show once the panel is down";
    runFor(0.5);
    expectOpen(true);
    // The panel is 80 high, so the boundary starts one point above its bottom edge.
    EXPECT_DOUBLE_EQ(panel->boundary()->frame().y(), 79);
    panel->setOpen(false);
    EXPECT_TRUE(segment->isHidden()) << "closing hides the segments at once";
    runFor(0.5);
    expectOpen(false);
}

// A tap that turns the panel around before it finished moving: it ends as the last tap asked.
TEST_F(FilterPanelTest, TurnedAroundMidwayEndsAsLastAsked) {
    for (bool last : {false, true}) {
        SCOPED_TRACE(last ? "close then open" : "open then close");
        panel->setOpen(!last);
        runFor(TQFilterPanel::kDuration / 2);
        panel->setOpen(last);
        runFor(0.5);
        expectOpen(last);
        // Closes the panel and lets it settle, so the next pass does not inherit the state this
        // one asked for.
        panel->setOpen(false);
        runFor(0.5);
    }
}

}  // namespace
