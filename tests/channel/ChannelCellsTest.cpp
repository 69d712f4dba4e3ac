/*
 * Checks how the channel table cells come out of their nibs and what a channel row shows once it
 * is filled. The model() helper makes a view model, fillWithViewModel() puts it into a row, and
 * the tests read back the labels and pictures or the pixels painted. The fill tests keep one row
 * through all their cases, so the order of the cases matters: a value left by one fill would show
 * up in the next.
 */
#include <gtest/gtest.h>

#include "app/channel/cells/TQChannelCreateTableViewCell.h"
#include "app/channel/cells/TQChannelFollowTableViewCell.h"
#include "app/channel/cells/TQChannelTableViewCell.h"
#include "app/service/TQShareFunction.h"
#include "platform/kinds/image/RemoteImageView.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace {

class ChannelCellsTest : public testenv::Test {};

// Maker and activity count are fixed texts, which the refill test compares literally. Without a
// url the model carries none, which differs from a url that fails to load.
TQChannelViewModel model(const std::string& name, int64_t theme, bool special, std::optional<std::string> url = {}) {
    TQChannelViewModel m;
    m.setChannelName(name);
    m.setChannelCreatorName("by 晚风");
    m.setNumberOfActivity("12条动态");
    m.setChannelThemeNo(theme);
    m.setIsSpecial(special);
    m.setChannelBgUrl(std::move(url));
    return m;
}

TEST_F(ChannelCellsTest, MadeFromTheirNibsWithTheirIdentifiers) {
    auto row = TQChannelTableViewCell::cellInit();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reuseIdentifier(), "TQChannelTableViewCell");
    EXPECT_EQ(row->selectionStyle(), ui::TableViewCell::SelectionStyle::None);
    EXPECT_EQ(row->channelBgImage()->layer().cornerRadius(), 3);
    EXPECT_TRUE(row->channelBgImage()->clipsToBounds());
    EXPECT_TRUE(row->channelSpecialImage()->isHidden());

    auto create = TQChannelCreateTableViewCell::cellInit();
    ASSERT_TRUE(create);
    EXPECT_EQ(create->reuseIdentifier(), "TQChannelCreateTableViewCell");
    EXPECT_TRUE(create->createChannelButton());
    EXPECT_EQ(create->selectionStyle(), ui::TableViewCell::SelectionStyle::None);
    auto follow = TQChannelFollowTableViewCell::cellInit();
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->reuseIdentifier(), "TQChannelFollowTableViewCell");
    EXPECT_EQ(follow->selectionStyle(), ui::TableViewCell::SelectionStyle::None);
}

// The maker's name under a channel, of 1, 15 or 200 characters, is painted inside its label,
// cut with "…", and stays on the row's card.
TEST_F(ChannelCellsTest, AMakersNameOfAnyLengthKeepsToItsLabel) {
    auto row = TQChannelTableViewCell::cellInit();
    for (size_t length : {1, 15, 200}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        std::string name;
        // Each step adds one whole character, not one byte, so length counts characters: 200 gives
        // a far longer name than the label can hold.
        for (size_t i = 0; i < length; ++i) name += i % 2 ? "长" : "名";
        auto m = model("夜读", 3, true);
        m.setChannelCreatorName("by " + name);
        row->fillWithViewModel(m);
        row->layoutIfNeeded();
        const auto ink = uitest::inkOf(row->channelCratorLabel(), *row);
        // With nothing painted the bounds below would prove nothing, so the test stops here.
        ASSERT_GT(ink.change.pixels, 0);
        const ui::Rect label = uitest::frameIn(*row->channelCratorLabel(), row);
        EXPECT_GE(ink.change.bounds.minX(), label.minX() - 0.5);
        EXPECT_LE(ink.change.bounds.maxX(), label.maxX() + 0.5);
        EXPECT_LE(ink.change.bounds.maxX(), uitest::frameIn(*row->channelBgImage(), row).maxX());
        // The model is special, so the icon is showing in this row; the name must leave its frame
        // free of ink.
        EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*row->channelSpecialImage(), row)), 0);
    }
}

// One row reused for every case: nothing of an earlier channel survives.
TEST_F(ChannelCellsTest, FillingAChannelRowSetsEverythingAgain) {
    // Theme 0 shows the loading picture with or without a URL, and a theme out of range, 99 here,
    // falls back to picture 1. The special flag goes true, false, false, true, so the one row has
    // to both hide the icon and show it again.
    struct Case {
        const char* what;
        int64_t theme;
        bool special;
        std::optional<std::string> url;
        const char* image;  // the bundle picture shown right after filling
    } cases[] = {
        {"theme 7, shapeshifted", 7, true, std::nullopt, "theme_channel_7.jpg"},
        {"custom picture, normal", 0, false, std::string("http://127.0.0.1:9/unreachable.jpg"), "channel_loading"},
        {"theme out of range", 99, false, std::nullopt, "theme_channel_1.jpg"},
        {"custom without URL", 0, true, std::nullopt, "channel_loading"},
    };
    auto row = TQChannelTableViewCell::cellInit();
    for (const auto& c : cases) {
        // The case's description doubles as the channel name, so every fill brings a different
        // name and a stale one is noticed.
        row->fillWithViewModel(model(c.what, c.theme, c.special, c.url));
        EXPECT_EQ(row->channelNameLabel()->text(), c.what);
        EXPECT_EQ(row->channelCratorLabel()->text(), "by 晚风");
        EXPECT_EQ(row->channelContentSumLabel()->text(), "12条动态");
        EXPECT_EQ(row->channelSpecialImage()->isHidden(), !c.special) << c.what;
        EXPECT_EQ(row->channelBgImage()->image(), ui::Image::named(c.image)) << c.what;
        // A picture that cannot be loaded leaves the placeholder.
        runFor(2);
        EXPECT_EQ(row->channelBgImage()->image(), ui::Image::named(c.image)) << c.what;
    }
}

}  // namespace
