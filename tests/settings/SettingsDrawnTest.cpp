/*
 * Checks the settings screens by their view geometry and by the pixels of a rendered screen. The
 * fixture signs up one user and stores the matching password before a screen is opened. Each test
 * shows its screen, lets it settle, renders it at scale 1 and then reads colours at window
 * coordinates, which works because one point is then one pixel. The table is rendered once for all
 * its rows, the binding form again after each tapped field.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/settings/TQSettingPhoneViewController.h"
#include "app/settings/TQSettingStoryboard.h"
#include "app/settings/TQSettingViewController.h"
#include "app/shell/TQAccountPassword.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/input/KeyboardKeysView.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/scroll/TableView.h"
#include "platform/ui/touch/TouchSimulator.h"
#include "tests/entry/EntryFixture.h"

namespace entrytest {
namespace {

// What the settings screens look like: the table's chevrons and values, the binding form's
// keyboards.
class SettingsDrawnTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        registerSettingStoryboard();
        auto user = signUp("me");
        TQAccountPassword::setPassword(user->username(), "secret-me");
    }
    // Colour parts run from 0 to 1 and are scaled to 255 first. The tolerance is exclusive: with
    // 8, a red of 209 accepts values above 201 and below 217, so white does not pass for the
    // keyboard's grey.
    static bool near(ui::Color c, int r, int g, int b, int tolerance = 8) {
        return std::abs(c.r * 255 - r) < tolerance && std::abs(c.g * 255 - g) < tolerance && std::abs(c.b * 255 - b) < tolerance;
    }
};

// The rows that lead on show a chevron; each value ends against its row's chevron, and the
// gender (which leads nowhere) ends where the chevrons end.
TEST_F(SettingsDrawnTest, RowsShowChevronsAndValuesStayClearOfThem) {
    auto table = showOnStack<TQSettingViewController>("TQSetting");
    ASSERT_TRUE(table);
    auto window = delegate->window();
    // Frames have to be final before the picture is taken, as the rectangles read later are used
    // to find pixels in it.
    window->layoutIfNeeded();
    auto shot = ui::Renderer::renderScreen(1);
    ASSERT_TRUE(shot);
    auto tv = table->tableView();
    using Accessory = ui::TableViewCell::Accessory;
    // A null value marks a row whose chevron alone is checked.
    struct Row {
        const char* title;
        long section, row;
        bool chevron;
        std::shared_ptr<ui::Label> value;
    };
    const Row rows[] = {{"昵称", 0, 0, true, table->nicknameLabel()},
                        {"性别", 0, 1, false, table->genderLabel()},
                        {"绑定手机", 0, 2, true, table->phoneBindLabel()},
                        {"黑名单", 1, 1, true, nullptr},
                        {"关于", 1, 3, true, nullptr}};
    // Keeps the right edge of the last chevron seen. Starting at 0, it would fail the final
    // comparison if no row had one.
    double chevronRight = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        auto cell = tv->cellForRowAtIndexPath(ui::IndexPath::forRow(r.row, r.section));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->accessoryType(), r.chevron ? Accessory::DisclosureIndicator : Accessory::None);
        if (r.chevron) {
            ui::Rect mark = cell->convertRectToView(cell->accessoryRect(), window);
            chevronRight = mark.maxX();
            // Counts the pixels within 30 of the chevron's light grey. A white background is 56
            // away in red and does not count, so an unpainted mark on white gives 0.
            int grey = 0;
            for (int y = int(mark.y()); y < int(mark.maxY()); ++y)
                for (int x = int(mark.x()); x < int(mark.maxX()); ++x) grey += near(shot->colorAt(x, y), 199, 199, 204, 30);
            EXPECT_GT(grey, 6) << "the chevron is painted";
        }
        if (!r.value) continue;
        ui::Rect value = r.value->convertRectToView(r.value->bounds(), window);
        EXPECT_EQ(r.value->textAlignment(), ui::TextAlignment::Right);
        // With a chevron the value ends 10 points left of the mark; without one it ends at 305, 15
        // points in from the edge of the 320 wide screen.
        if (r.chevron)
            EXPECT_EQ(value.maxX(), cell->convertRectToView(cell->accessoryRect(), window).x() - 10);
        else
            EXPECT_EQ(value.maxX(), 320 - 15);
    }
    EXPECT_EQ(chevronRight, 320 - 15) << "the gender value ends where the chevrons end";
    // The fixture's user has never bound a number.
    EXPECT_EQ(table->phoneBindLabel()->text(), "未绑定");
}

// The binding form's number and code fields bring up the number pad, the password field the
// letters; the keyboard stays at one frame throughout.
TEST_F(SettingsDrawnTest, BindingFieldsBringUpTheKeyboardsTheyAskFor) {
    auto phone = showOnStack<TQSettingPhoneViewController>("TQSetting");
    ASSERT_TRUE(phone);
    struct Case {
        const char* field;
        std::shared_ptr<TQTextField> input;
        ui::KeyboardType type;
    };
    // The phone field comes again after the password field, so the change from letters back to the
    // number pad is covered as well.
    const Case cases[] = {{"phone", phone->phoneTextField(), ui::KeyboardType::NumberPad},
                          {"code", phone->codeTextField(), ui::KeyboardType::NumberPad},
                          {"password", phone->passwordTextField(), ui::KeyboardType::Default},
                          {"phone again", phone->phoneTextField(), ui::KeyboardType::NumberPad}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(ui::TouchSimulator::tap(c.input));
        // Gives the keyboard time to come up, since its frame and pixels are read next.
        runFor(0.5);
        ASSERT_TRUE(c.input->isFirstResponder());
        auto keyboard = ui::Keyboard::shared();
        EXPECT_EQ(keyboard->keysView()->keyboardType(), c.type);
        ASSERT_TRUE(keyboard->containerView());
        ui::Rect keys = keyboard->keysView()->convertRectToView(keyboard->keysView()->bounds(), nullptr);
        // With its bottom at 568 and a height of 216, the keyboard starts at y 352 for both types.
        EXPECT_EQ(keys.height(), 216);
        EXPECT_EQ(keys.maxY(), 568);
        // A new picture is needed for each field, because the keys change with it. The sample
        // point is x 107, where the first third of a 320 wide screen ends, and y 382, 30 points
        // below the top of the keys.
        auto shot = ui::Renderer::renderScreen(1);
        ASSERT_TRUE(shot);
        // Between the pad's first two columns lies the keyboard's grey; on the letters, the "R".
        ui::Color between = shot->colorAt(107, int(keys.y() + 30));
        if (c.type == ui::KeyboardType::NumberPad)
            EXPECT_TRUE(near(between, 209, 213, 219)) << between.r << " " << between.g << " " << between.b;
        else
            EXPECT_TRUE(near(between, 255, 255, 255)) << between.r << " " << between.g << " " << between.b;
    }
}

}  // namespace
}  // namespace entrytest
