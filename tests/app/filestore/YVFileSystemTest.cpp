/*
 * Checks the file store that keeps objects as enciphered archives, and the cipher and Base64
 * helpers below it. Saving archives a value under the full path string, enciphers the archive with
 * the key from the settings and writes the result; loading takes the same steps backwards and
 * gives nothing as soon as one of them fails. A file therefore reads back only with the same key
 * and the same path string it was saved with. Cipher tests come first, since the store tests build
 * their expected and damaged files with those helpers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/model/TQConfig_Card.h"
#include "app/service/DataEncryption.h"
#include "app/service/YVFileSystem.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "tests/support/TestEnvironment.h"

namespace {

fnd::Data bytes(const std::string& text) { return fnd::Data(text.begin(), text.end()); }

// Reads two digits per byte: "927e" gives 0x92, then 0x7e. A single digit left at the end is
// ignored, and std::stoi throws on a pair that does not start with a hex digit.
fnd::Data fromHex(const std::string& hex) {
    fnd::Data out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::shared_ptr<TQConfig_Card> card(int64_t no, const std::string& name) {
    auto c = std::make_shared<TQConfig_Card>();
    c->setCardNo(no);
    c->setCardName(name);
    c->setCardSkillCategory(2);
    c->setCardSkillLevel("1");
    c->setCardSkillResult("crown");
    return c;
}

class DataEncryptionTest : public testenv::Test {};

class FileStoreTest : public testenv::Test {
protected:
    // Cards are archived as objects of a named class, so the class is registered before a test
    // loads any.
    void SetUp() override { TQConfig_Card::registerArchiveClass(); }
    std::shared_ptr<YVFileSystem> fs = YVFileSystem::defaultFS();
    // Serves as the file's location and as the key inside its archive, so tests must pass exactly
    // this string to both save and load.
    std::string configPath() const { return fnd::paths::join(fs->documentPath(), "config.cfg"); }
};

TEST_F(DataEncryptionTest, CiphertextIsTheInputRoundedUpWithAFullPaddingBlock) {
    struct Case { size_t plain; size_t cipher; };
    // The size is (n / 16 + 1) * 16: 15 bytes fill up to 16, while 16 bytes get a whole extra
    // block and become 32. The padding is thus present even for empty input, and decryption can
    // tell where the data ends.
    for (Case c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{32, 48}}) {
        auto out = tq::encryption::AES256EncryptWithKey(fnd::Data(c.plain, 0x41), "abcdefgh");
        ASSERT_TRUE(out) << c.plain;
        EXPECT_EQ(out->size(), c.cipher) << c.plain;
        EXPECT_EQ(tq::encryption::AES256DecryptWithKey(*out, "abcdefgh"), fnd::Data(c.plain, 0x41));
    }
}

TEST_F(DataEncryptionTest, KnownAnswerWithAZeroPaddedEightLetterKey) {
    // AES-128-ECB, key "abcdefgh" followed by eight zero bytes, PKCS#7.
    struct Case { std::string plain; std::string cipherHex; };
    // A round trip alone would pass with any cipher that undoes itself; fixed ciphertexts pin the
    // algorithm, so files already written stay readable. The texts have 16 and 17 bytes, and both
    // take two blocks.
    for (const Case& c : {Case{"0123456789abcdef", "927e009d7119148270239fde6402987581247b6dbbe08cd158231b1a73dd526a"},
                          Case{"Sixteen byte msg!", "3750832baaab68267db9fa61e89a61fcb00212d1f2832743a31f7ccf20444311"}}) {
        EXPECT_EQ(tq::encryption::AES256EncryptWithKey(bytes(c.plain), "abcdefgh"), fromHex(c.cipherHex)) << c.plain;
        EXPECT_EQ(tq::encryption::AES256DecryptWithKey(fromHex(c.cipherHex), "abcdefgh"), bytes(c.plain));
    }
}

TEST_F(DataEncryptionTest, BrokenInputsGiveNothing) {
    auto good = *tq::encryption::AES256EncryptWithKey(bytes("payload"), "abcdefgh");
    // Fifteen bytes are not a whole block.
    EXPECT_FALSE(tq::encryption::AES256DecryptWithKey(fnd::Data(good.begin(), good.end() - 1), "abcdefgh"));
    // With the wrong key the block deciphers to other bytes, and it is their padding that fails to
    // check out.
    EXPECT_FALSE(tq::encryption::AES256DecryptWithKey(good, "zzzzzzzz"));
    // The key has 17 letters, one more than the 16 bytes available; it is refused, not cut.
    EXPECT_FALSE(tq::encryption::AES256EncryptWithKey(bytes("x"), "seventeen-letters"));
}

TEST_F(DataEncryptionTest, Base64Forms) {
    // This form leaves off the trailing "=" that base64encode keeps, so the two are not
    // interchangeable.
    EXPECT_EQ(tq::encryption::newStringInBase64FromData(bytes("ab")), "YWI");
    EXPECT_EQ(tq::encryption::base64encode("ab"), "YWI=");
    EXPECT_EQ(tq::encryption::base64encode(""), "");
}

TEST_F(FileStoreTest, FoldersComeFromTheHome) {
    std::string home = fnd::paths::home();
    EXPECT_EQ(fs->documentPath(), home + "/Documents");
    EXPECT_EQ(fs->libraryPath(), home + "/Library");
    EXPECT_EQ(fs->tempPath(), home + "/temp");
    EXPECT_FALSE(fnd::paths::fileExists(fs->tempPath()));
    EXPECT_EQ(fs, YVFileSystem::defaultFS());
}

TEST_F(FileStoreTest, CatalogueRoundTripsAndTheFileIsTheCiphertextAlone) {
    fnd::Array cards{fnd::Value(card(3, "狐")), fnd::Value(card(1, "猫"))};
    ASSERT_TRUE(fs->saveObject(fnd::Value(cards), configPath()));

    auto loaded = fs->loadObjectFromFilePath(configPath());
    ASSERT_TRUE(loaded && loaded->isArray());
    ASSERT_EQ(loaded->asArray().size(), 2u);
    auto first = loaded->asArray()[0].as<TQConfig_Card>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cardNo(), 3);
    EXPECT_EQ(first->cardName(), "狐");
    EXPECT_EQ(first->cardSkillResult(), "crown");
    EXPECT_TRUE(first->objectId().empty());
    EXPECT_EQ(loaded->asArray()[1].as<TQConfig_Card>()->cardName(), "猫");

    // The file deciphers with the key setting to the archive keyed by the full path string.
    auto file = fnd::paths::readFile(configPath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size() % 16, 0u);
    fnd::KeyedArchiver expected;
    expected.encodeValue(configPath(), fnd::Value(cards));
    // Comparing the whole deciphered file with the archive shows that nothing else, such as a
    // header, is stored with it.
    EXPECT_EQ(tq::encryption::AES256DecryptWithKey(*file, fnd::Settings::shared()->get("cache_cipher_key")),
              expected.archivedData());
    // saveObject has set this mark itself; the test made no call for it.
    EXPECT_TRUE(fnd::paths::isExcludedFromBackup(configPath()));
}

TEST_F(FileStoreTest, EmptyArrayComesBackEmptyNotNothing) {
    ASSERT_TRUE(fs->saveObject(fnd::Value(fnd::Array{}), configPath()));
    auto loaded = fs->loadObjectFromFilePath(configPath());
    ASSERT_TRUE(loaded);
    // An empty array is a value of its own. Callers can tell it from the empty optional that
    // stands for an unreadable file.
    EXPECT_TRUE(loaded->isArray());
    EXPECT_TRUE(loaded->asArray().empty());
}

TEST_F(FileStoreTest, KeySettingIsUsedAndAnotherKeyReadsNothing) {
    fnd::Settings::shared()->set("cache_cipher_key", "mnopqrst");
    ASSERT_TRUE(fs->saveObject(fnd::Value("v1"), configPath()));
    EXPECT_EQ(fs->loadObjectFromFilePath(configPath()), fnd::Value("v1"));
    // The setting is read at the time of the call, so changing it affects the same store object at
    // once.
    fnd::Settings::shared()->set("cache_cipher_key", "abcdefgh");
    EXPECT_FALSE(fs->loadObjectFromFilePath(configPath()));
}

TEST_F(FileStoreTest, AnotherPathStringToTheSameFileReadsNothing) {
    ASSERT_TRUE(fs->saveObject(fnd::Value("v1"), configPath()));
    // The "/./" leads to the same file, but the string differs from the key in the archive, so the
    // lookup finds nothing.
    std::string samePlace = fs->documentPath() + "/./config.cfg";
    ASSERT_TRUE(fnd::paths::fileExists(samePlace));
    EXPECT_FALSE(fs->loadObjectFromFilePath(samePlace));

    // A copy moved elsewhere does not read either.
    std::string moved = fnd::paths::join(fs->libraryPath(), "config.cfg");
    // writeFileAtomically answers an error, so false means that the copy was written.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(moved, *fnd::paths::readFile(configPath())));
    EXPECT_FALSE(fs->loadObjectFromFilePath(moved));
    EXPECT_TRUE(fs->loadObjectFromFilePath(configPath()));
}

TEST_F(FileStoreTest, DamagedOrForeignFilesReadNothing) {
    ASSERT_TRUE(fs->saveObject(fnd::Value(fnd::Array{fnd::Value(card(1, "猫"))}), configPath()));
    fnd::Data good = *fnd::paths::readFile(configPath());
    std::string key = YVFileSystem::cipherKey();

    struct Case { const char* what; fnd::Data content; };
    // The cases fail at different steps. Cutting one byte breaks the block length, cutting 16
    // removes the padding. The plain text is exactly 32 bytes, so it passes the length check and
    // fails on deciphering; the last two decipher properly and fail in the archive.
    std::vector<Case> cases{
        {"empty", {}},
        {"one byte short", fnd::Data(good.begin(), good.end() - 1)},
        {"last block cut", fnd::Data(good.begin(), good.end() - 16)},
        {"plain text", bytes("this is not a cache file at all!")},
        {"enciphered non-archive", *tq::encryption::AES256EncryptWithKey(bytes("FKAR garbage here"), key)},
        {"archive under another key", [&] {
             fnd::KeyedArchiver a;
             // A complete archive under the right cipher key, but filed under another path, so the
             // value is there and is not found.
             a.encodeValue("/elsewhere/config.cfg", fnd::Value("x"));
             return *tq::encryption::AES256EncryptWithKey(*a.archivedData(), key);
         }()},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(fnd::paths::writeFileAtomically(configPath(), c.content));
        EXPECT_FALSE(fs->loadObjectFromFilePath(configPath())) << c.what;
    }
    EXPECT_FALSE(fs->loadObjectFromFilePath(configPath() + ".missing"));
}

TEST_F(FileStoreTest, SecondSaveReplacesAndAFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(fs->saveObject(fnd::Value("first"), configPath()));
    ASSERT_TRUE(fs->saveObject(fnd::Value("second"), configPath()));
    EXPECT_EQ(fs->loadObjectFromFilePath(configPath()), fnd::Value("second"));

    // A folder in the way of the target: the write fails and the answer says so.
    std::string blocked = fnd::paths::join(fs->documentPath(), "blocked");
    // A file cannot be moved over a folder, which makes the write fail without touching
    // permissions.
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    EXPECT_FALSE(fs->saveObject(fnd::Value("x"), blocked));
    EXPECT_EQ(fs->loadObjectFromFilePath(configPath()), fnd::Value("second"));
}

TEST_F(FileStoreTest, SkipBackupNeedsAnExistingFile) {
    EXPECT_FALSE(fs->addSkipBackupAttributeToItemAtURL(configPath()));
    ASSERT_FALSE(fnd::paths::writeFileAtomically(configPath(), bytes("x")));
    EXPECT_TRUE(fs->addSkipBackupAttributeToItemAtURL(configPath()));
    EXPECT_TRUE(fnd::paths::isExcludedFromBackup(configPath()));
}

TEST_F(FileStoreTest, CreateFolderByOrigin) {
    // The number picks the parent: 0 Documents, 1 Library, 2 temp; 3 has no folder and gives
    // nothing.
    auto docs = fs->createFilePathWithName("cache", 0);
    ASSERT_TRUE(docs);
    EXPECT_EQ(*docs, fs->documentPath() + "/cache");
    EXPECT_EQ(fs->createFilePathWithName("cache", 0), docs);  // an existing folder is returned
    EXPECT_EQ(fs->createFilePathWithName("x", 1), fs->libraryPath() + "/x");
    EXPECT_FALSE(fs->createFilePathWithName("x", 2));  // temp is not there: no intermediate folders
    EXPECT_FALSE(fs->createFilePathWithName("x", 3));
    ASSERT_FALSE(fnd::paths::writeFileAtomically(fs->documentPath() + "/plain", bytes("x")));
    // A plain file already has this name. Just an existing folder counts as success.
    EXPECT_FALSE(fs->createFilePathWithName("plain", 0));
}

}  // namespace
