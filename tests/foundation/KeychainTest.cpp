/*
 * Checks a keychain that stores its items as files in a folder: the status of each operation, the
 * modes of folder and files, and the answer to a damaged file. Items are found by service and
 * account, and item() uses the same pair each time, so all tests work on a single entry whose
 * secret alone varies.
 */
#include <sys/stat.h>

#include <filesystem>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TestEnvironment.h"

namespace {

using KeychainTest = testenv::Test;
namespace status = fnd::keychain_status;

fnd::KeychainItem item(const std::string& secret) {
    fnd::KeychainItem it;
    it.service = "svc";
    it.account = "acct";
    it.setValueString(secret);
    it.accessGroup = "group";
    it.description = "login";
    it.generic = {1, 2, 3};
    return it;
}

TEST_F(KeychainTest, CreateReadUpdateDelete) {
    auto keychain = fnd::Keychain::shared();
    EXPECT_EQ(keychain->read("svc", "acct").second, status::kItemNotFound);
    EXPECT_EQ(keychain->update(item("x")), status::kItemNotFound);
    EXPECT_EQ(keychain->remove("svc", "acct"), status::kItemNotFound);

    EXPECT_EQ(keychain->create(item("first")), status::kSuccess);
    EXPECT_EQ(keychain->create(item("second")), status::kDuplicateItem);
    auto [found, rc] = keychain->read("svc", "acct");
    ASSERT_EQ(rc, status::kSuccess);
    // The whole item is compared, which also shows that the refused second create left the first
    // one untouched.
    EXPECT_EQ(*found, item("first"));
    EXPECT_EQ(keychain->read("svc", "other").second, status::kItemNotFound);

    EXPECT_EQ(keychain->update(item("second")), status::kSuccess);
    // A second keychain object on the same folder has to see the change, so the update must have
    // reached the disk.
    EXPECT_EQ(fnd::Keychain(keychain->folder()).read("svc", "acct").first->valueString(), "second");

    EXPECT_EQ(keychain->remove("svc", "acct"), status::kSuccess);
    EXPECT_EQ(keychain->read("svc", "acct").second, status::kItemNotFound);
}

TEST_F(KeychainTest, LivesOutsideTheHomeWithPrivateModes) {
    auto keychain = fnd::Keychain::shared();
    ASSERT_EQ(keychain->create(item("secret")), status::kSuccess);
    std::string folder = keychain->folder();
    // rfind with position 0 matches only at the start, so npos means the folder does not lie under
    // the home.
    EXPECT_EQ(folder.rfind(fnd::paths::home(), 0), std::string::npos);

    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        // The file name must not give away the service it belongs to.
        EXPECT_EQ(entry.path().filename().string().find("svc"), std::string::npos);
    }
    EXPECT_EQ(files, 1);
    // An update may write the file anew, so the mode is checked a second time.
    EXPECT_EQ(keychain->update(item("again")), status::kSuccess);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(KeychainTest, DamagedItemFileIsAnErrorNotACrash) {
    auto keychain = fnd::Keychain::shared();
    ASSERT_EQ(keychain->create(item("secret")), status::kSuccess);
    // The write returns an error if it fails, so false means the garbage is in place.
    for (const auto& entry : std::filesystem::directory_iterator(keychain->folder()))
        ASSERT_FALSE(fnd::paths::writeFileAtomically(entry.path().string(), std::string("garbage"), 0600));
    // Damage has a status of its own and is not reported as a missing item.
    EXPECT_EQ(keychain->read("svc", "acct").second, status::kDecodeFailure);
}

}  // namespace
