#include <gtest/gtest.h>

#include "tests/profile/ProfileFixture.h"
#include "tests/ui/PaintedChangeSupport.h"

namespace profiletest {
namespace {

// The own profile's head under a name of 1, 15 or 200 characters: the name pill keeps a margin
// from the screen's edges, the name is cut with "…" inside its label, and none of it is painted
// on the gender icon or the title bar's button.
class ProfileNameRoomTest : public ProfileTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ProfileNameRoomTest, OwnHeadCutsTheNameInThePill) {
    std::string name;
    for (size_t i = 0; i < GetParam(); ++i) name += i % 2 ? "长" : "名";
    TQCustomUser(me).setNickname(name);
    ASSERT_TRUE(me->save().ok());
    startClock();
    guideSeen();
    auto screen = openOwn();
    ASSERT_TRUE(screen);
    window->layoutIfNeeded();
    auto head = screen->headView();
    auto pill = screen->userInfoView();
    ASSERT_TRUE(head && pill);
    EXPECT_EQ(pill->userNameLabel()->text(), name);

    const ui::Rect pillFrame = uitest::frameIn(*pill, head);
    EXPECT_GE(pillFrame.minX(), 10);
    EXPECT_LE(pillFrame.maxX(), head->bounds().width() - 10);
    const auto ink = uitest::inkOf(pill->userNameLabel(), *head);
    ASSERT_GT(ink.change.pixels, 0);
    const ui::Rect label = uitest::frameIn(*pill->userNameLabel(), head);
    EXPECT_GE(ink.change.bounds.minX(), label.minX() - 0.5);
    EXPECT_LE(ink.change.bounds.maxX(), label.maxX() + 0.5);
    EXPECT_LE(label.maxX(), pillFrame.maxX());
    EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*pill->userGenderImageView(), head)), 0);
    EXPECT_EQ(ink.pixelsIn(uitest::frameIn(*screen->settingButton(), head)), 0);
    EXPECT_TRUE(uitest::within(uitest::frameIn(*pill->userGenderImageView(), head), pillFrame));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProfileNameRoomTest, ::testing::Values(size_t(1), size_t(15), size_t(200)),
                         [](const auto& info) { return std::to_string(info.param) + "_characters"; });

}  // namespace
}  // namespace profiletest
