/*
 * Pins down the sample data behind the menu, contact, album and nearby screens, and the text used
 * for byte counts. Menus are read as section, row and key, while contacts and albums come as
 * shared pointers, so some checks compare identity and not content. The store is one shared
 * object, yet its lists must be independent between calls, which a test proves by changing one
 * result and asking again. Sizes are asserted before indexing, so a short list ends the test and
 * is not read past its end.
 */
#include <gtest/gtest.h>

#include "app/spare/XHDiskSizeTransfrom.h"
#include "app/spare/XHStoreManager.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct SizeCase {
    int64_t bytes;
    std::string text;
};

class DiskSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DiskSizeTest, FormatsWithTheLargestUnitAbove1024) {
    EXPECT_EQ(XHDiskSizeTransfrom::transformedValue(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DiskSizeTest,
    ::testing::Values(SizeCase{0, "0.00 bytes"}, SizeCase{5, "5.00 bytes"}, SizeCase{1024, "1024.00 bytes"},
                      SizeCase{1025, "1.00 KB"}, SizeCase{1536, "1.50 KB"}, SizeCase{1048576, "1024.00 KB"},
                      SizeCase{1048577, "1.00 MB"}, SizeCase{int64_t(1) << 40, "1024.00 GB"},
                      SizeCase{(int64_t(1) << 40) + 1, "1.00 TB"},
                      // beyond the TB range the value stays in TB
                      SizeCase{int64_t(1) << 52, "4096.00 TB"}, SizeCase{-5, "-5.00 bytes"}),
    [](const auto& info) { return testenv::caseName(info.index, info.param.text); });

class SampleDataTest : public testenv::Test {};

TEST_F(SampleDataTest, MenusHaveTheirSectionsTitlesAndPictures) {
    auto store = XHStoreManager::shareStoreManager();
    // Repeated calls must return the same manager.
    EXPECT_EQ(store, XHStoreManager::shareStoreManager());

    auto discover = store->getDiscoverConfigureArray();
    ASSERT_EQ(discover.size(), 4u);
    EXPECT_EQ(discover[0][0]["title"].asString(), "朋友圈");
    EXPECT_EQ(discover[0][0]["image"].asString(), "ff_IconShowAlbum");
    ASSERT_EQ(discover[2].size(), 2u);
    EXPECT_EQ(discover[2][1]["title"].asString(), "漂流瓶");
    EXPECT_EQ(discover[3][0]["image"].asString(), "MoreGame");

    auto profile = store->getProfileConfigureArray();
    ASSERT_EQ(profile.size(), 4u);
    EXPECT_EQ(profile[0][0]["image"].asString(), "MeIcon");
    // Only the length of the account is fixed here, not its characters.
    EXPECT_EQ(profile[0][0][XHStoreManager::kAccountKey].asString().size(), 11u);
    ASSERT_EQ(profile[1].size(), 3u);
    EXPECT_EQ(profile[1][2]["title"].asString(), "我的银行卡");
    EXPECT_EQ(profile[3][0]["title"].asString(), "设置");

    auto settings = store->getSettingConfigureArray();
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0][0]["title"].asString(), "帐号与安全");
    ASSERT_EQ(settings[2].size(), 2u);
    // The cache size is part of the title, in the form the formatter gives for 0 bytes, so this
    // expectation changes with that format.
    EXPECT_EQ(settings[2][1]["title"].asString(), "离线缓存大小 0.00 bytes");  // an empty cache
    EXPECT_FALSE(settings[2][1].contains("image"));
    EXPECT_EQ(settings[3][0]["title"].asString(), "退出登录");
}

TEST_F(SampleDataTest, ContactsAlbumsAndNearbyPeople) {
    auto store = XHStoreManager::shareStoreManager();
    auto contacts = store->getContactConfigureArray();
    // One section for each letter and a last one for "#". The section's character replaces the
    // first letter of the sample name, so index 0 gives "apple", 25 gives "zpple" and 26 gives
    // "#pple".
    ASSERT_EQ(contacts.size(), 27u);
    EXPECT_EQ(contacts[0][0]->description(), "apple");
    EXPECT_EQ(contacts[25][1]->description(), "zpple");
    EXPECT_EQ(contacts[26][0]->description(), "#pple");
    // Both rows hold the same pointer, so a change made through one shows in the other.
    EXPECT_EQ(contacts[3][0], contacts[3][1]);  // the same contact twice

    auto albums = store->getAlbumConfigureArray();
    ASSERT_EQ(albums.size(), 60u);
    EXPECT_EQ(albums[0]->albumSharePhotos.size(), 9u);
    // No time is run in this test, so an album stamped with the current time still carries the
    // environment's start time.
    EXPECT_EQ(albums[59]->timestamp.seconds, testenv::Environment::kStartTime);
    EXPECT_TRUE(albums[0]->albumShareComments.empty());
    EXPECT_NE(albums[0], albums[1]);

    auto nearby = store->getLocationServiceArray();
    ASSERT_EQ(nearby.size(), 20u);
    // Pointers are compared: places 0 and 18 share one contact, 1 and 19 another, as when two
    // contacts take turns through the 20 places.
    EXPECT_EQ(nearby[0], nearby[18]);
    EXPECT_EQ(nearby[1], nearby[19]);
    EXPECT_NE(nearby[0], nearby[1]);
}

TEST_F(SampleDataTest, EveryPictureTheDataNamesIsInTheBundle) {
    auto store = XHStoreManager::shareStoreManager();
    // The braces make a list that holds both menus for the whole loop, so the references stay
    // valid. Rows without an "image" key are skipped, and a failure prints the picture's name.
    for (const auto& menu : {store->getDiscoverConfigureArray(), store->getProfileConfigureArray()})
        for (const auto& section : menu)
            for (const auto& row : section)
                if (row.contains("image")) {
                    EXPECT_TRUE(ui::Image::named(row["image"].asString())) << row["image"].asString();
                }
    XHContact contact;
    for (const auto& image : contact.contactMyAlbums()) EXPECT_TRUE(image);
    EXPECT_TRUE(ui::Image::named("circle"));  // the water drop's spinner
}

TEST_F(SampleDataTest, EveryGetterAnswersAFreshList) {
    auto store = XHStoreManager::shareStoreManager();
    auto first = store->getDiscoverConfigureArray();
    // Changes the result on two levels, a whole section and a value inside a row, so that sharing
    // at either level would show in the second list.
    first[0].clear();
    first[1][0].set("title", "changed");
    auto second = store->getDiscoverConfigureArray();
    EXPECT_EQ(second[0].size(), 1u);
    EXPECT_EQ(second[1][0]["title"].asString(), "扫一扫");

    auto contacts = store->getContactConfigureArray();
    // The list holds pointers, so copying it would not be enough: the next call has to create new
    // contacts for the name to be "apple" again.
    contacts[0][0]->setContactName("changed");
    EXPECT_EQ(store->getContactConfigureArray()[0][0]->description(), "apple");
}

// The name has no default and reads as unset, while the id, region, introduction and albums are
// filled in on reading. The id is read twice, since a default made anew for each read could
// differ.
TEST_F(SampleDataTest, ContactDetailsDefaultOnFirstReadAndKeepWhatWasSet) {
    XHContact fresh;
    EXPECT_FALSE(fresh.contactName());
    std::string id = fresh.contactUserId();
    EXPECT_EQ(id.size(), 11u);
    EXPECT_EQ(fresh.contactUserId(), id);
    EXPECT_FALSE(fresh.contactRegion().empty());
    EXPECT_FALSE(fresh.contactIntroduction().empty());
    ASSERT_EQ(fresh.contactMyAlbums().size(), 3u);
    // Compares addresses, which shows that the getter returns a reference to one stored list.
    EXPECT_EQ(&fresh.contactMyAlbums(), &fresh.contactMyAlbums());  // kept, not rebuilt

    XHContact set;
    set.setContactUserId("42");
    set.setContactRegion("上海");
    // An empty list that was set on purpose must stay empty and not be taken for unset, which
    // would bring back the three default pictures.
    set.setContactMyAlbums({});
    EXPECT_EQ(set.contactUserId(), "42");
    EXPECT_EQ(set.contactRegion(), "上海");
    EXPECT_TRUE(set.contactMyAlbums().empty());
}

}  // namespace
