/*
 * Exercises a picture cache with two layers: a bounded one in memory, and files named by the hash
 * of their URL and spread over 256 folders. The boolean passed to the store and read calls decides
 * whether the entry also goes into memory, and the tests use it to fill or probe one layer at a
 * time. Managers with different identifiers have separate directories. Trimming depends on when
 * files were last used, so that test moves the shared clock by hand instead of waiting.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/chatkit/XHCacheManager.h"
#include "app/chatkit/XHMD5.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

using XHCacheManagerTest = testenv::Test;

// Real encoded PNG bytes, so that imageWithURL has something it can decode.
fnd::Data png(ui::Color c) { return *ui::Image::filled({4, 4}, 1, c)->pngData(); }

TEST_F(XHCacheManagerTest, HashTextsAndTheFolderLayout) {
    EXPECT_EQ(XHMD5Hash(""), std::nullopt);
    EXPECT_EQ(XHMD5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The explicit length of 7 matters: built from the literal alone, the string would itself end
    // at the zero byte and the check would prove nothing.
    EXPECT_EQ(XHMD5Hash(std::string("abc\0def", 7)), XHMD5Hash("abc"));  // up to the first zero byte

    auto cache = XHCacheManager::manager();
    EXPECT_EQ(XHCacheManager::shareCacheManager(), cache);
    EXPECT_EQ(XHCacheManager::cacheManagerWithIdentifier(""), cache);
    std::string root = cache->cacheDirectory();
    EXPECT_EQ(root, fnd::paths::caches() + "/" + *XHMD5Hash("XHCacheManager"));
    // Counted before anything is stored, so the folders must exist up front: two hexadecimal
    // digits give 16 * 16 = 256 names.
    int buckets = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name.size(), 2u);
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
        ++buckets;
    }
    EXPECT_EQ(buckets, 256);

    // A URL whose hash starts with "0A" goes to the bucket "0A".
    std::string url;
    // Tries numbered URLs until one hash starts with the wanted digits; about one in 256 does, so
    // the loop is short.
    for (int i = 0; url.empty(); ++i) {
        std::string candidate = "http://x.test/" + std::to_string(i);
        if (XHMD5Hash(candidate)->rfind("0A", 0) == 0) url = candidate;
    }
    cache->storeData(png(ui::Color::red()), url, false);
    // The file name is the whole hash, with the two digits of its folder still at the front.
    EXPECT_TRUE(fnd::paths::fileExists(root + "/0A/" + *XHMD5Hash(url)));

    auto other = XHCacheManager::cacheManagerWithIdentifier("avatars");
    EXPECT_NE(other->cacheDirectory(), root);
    EXPECT_FALSE(other->existsDataForURL(url));
}

TEST_F(XHCacheManagerTest, StoreReadAndRemove) {
    auto cache = XHCacheManager::manager();
    const std::string url = "https://img.test/a.png";
    fnd::Data bytes = png(ui::Color::blue());

    // Empty URLs and empty bytes store and find nothing.
    cache->storeData(bytes, "", true);
    cache->storeData({}, url, true);
    EXPECT_FALSE(cache->existsDataForURL(url));
    EXPECT_FALSE(cache->localCachedDataWithURL(""));
    EXPECT_TRUE(cache->dataWithURL("", true).empty());
    EXPECT_EQ(cache->memoryCount(), 0u);

    // With false the bytes go to disk only, so the reads below must come from the file.
    cache->storeData(bytes, url, false);
    EXPECT_EQ(cache->memoryCount(), 0u);
    EXPECT_EQ(cache->localCachedDataWithURL(url), bytes);
    // Reading with true also keeps the entry in memory, which takes the count from 0 to 1.
    auto entry = cache->dataWithURL(url, true);
    EXPECT_EQ(entry.data, bytes);
    EXPECT_EQ(cache->memoryCount(), 1u);
    // A picture read replaces the bytes in memory by the decoded picture.
    auto image = cache->imageWithURL(url, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(cache->dataWithURL(url, false).image, image);
    EXPECT_EQ(cache->imageWithURL(url, false), image);

    // A URL whose hash names a folder has no data.
    fs::create_directories(cache->pathForURL("https://img.test/folder"));
    EXPECT_FALSE(cache->existsDataForURL("https://img.test/folder"));
    EXPECT_FALSE(cache->localCachedDataWithURL("https://img.test/folder"));

    // Bytes that are not a picture answer no picture.
    cache->storeData({'h', 'i'}, "https://img.test/text", false);
    // The two bytes are stored like any others; it is the decoding that fails, and the answer is
    // null.
    EXPECT_EQ(cache->imageWithURL("https://img.test/text", true), nullptr);

    cache->removeCacheForURL(url);
    EXPECT_FALSE(cache->existsDataForURL(url));
    // This read could be answered from memory or from disk, so an empty result shows that both
    // copies are gone.
    EXPECT_TRUE(cache->dataWithURL(url, false).empty());

    cache->storeData(bytes, url, true);
    cache->removeCacheDirectory();
    EXPECT_EQ(cache->memoryCount(), 0u);
    EXPECT_FALSE(cache->existsDataForURL(url));  // the folders come back on the next use
    EXPECT_TRUE(fs::is_directory(cache->cacheDirectory() + "/FF"));
}

TEST_F(XHCacheManagerTest, MemoryHoldsFiftyEntries) {
    auto cache = XHCacheManager::cacheManagerWithIdentifier("memory");
    for (int i = 0; i < 60; ++i) cache->storeMemoryCacheWithImage(ui::Image::filled({1, 1}, 1, ui::Color::red()),
                                                                   "http://m.test/" + std::to_string(i));
    // Of the 60 pictures stored, 50 stay: the newest, 59, is still there and the oldest, 0, has
    // made room.
    EXPECT_EQ(cache->memoryCount(), 50u);
    EXPECT_TRUE(cache->dataWithURL("http://m.test/59", false).image);
    EXPECT_TRUE(cache->dataWithURL("http://m.test/0", false).empty());
}

TEST_F(XHCacheManagerTest, TrimmingKeepsTheMostRecentlyUsedAndSizeCountsBytes) {
    auto cache = XHCacheManager::cacheManagerWithIdentifier("trim");
    auto& clock = fnd::Clock::shared();
    for (int i = 0; i < 120; ++i) {
        // Each file gets its own second. With equal times the order in which trimming removes them
        // would not be determined.
        clock.advance(1);
        cache->storeData(fnd::Data(10, 'x'), "http://t.test/" + std::to_string(i), false);
    }
    EXPECT_EQ(cache->diskSize(), 1200u);
    // Reading an old file makes it recent.
    clock.advance(1);
    // The read counts as use: file 0 now ranks after file 119, and file 1 becomes the oldest.
    EXPECT_TRUE(cache->localCachedDataWithURL("http://t.test/0"));

    // A limit equal to the number of files removes nothing.
    cache->limitNumberOfCacheFiles(120);
    EXPECT_EQ(cache->diskSize(), 1200u);
    // 120 files against a limit of 100 means 20 must go: files 1 to 20, since 0 was just read.
    // File 21 is the oldest left, and 100 files of 10 bytes make 1000.
    cache->limitNumberOfCacheFiles(100);
    EXPECT_EQ(cache->diskSize(), 1000u);
    EXPECT_TRUE(cache->existsDataForURL("http://t.test/0"));
    for (int i = 1; i <= 21; ++i) {
        EXPECT_EQ(cache->existsDataForURL("http://t.test/" + std::to_string(i)), i > 20) << i;
    }
    EXPECT_TRUE(cache->existsDataForURL("http://t.test/119"));

    // A limit of zero removes every file, yet the bucket folders are there afterwards.
    cache->limitNumberOfCacheFiles(0);
    EXPECT_EQ(cache->diskSize(), 0u);
    EXPECT_TRUE(fs::is_directory(cache->cacheDirectory() + "/00"));
}

}  // namespace
