/*
 * Checks the stored user defaults and the atomic file writing beneath them: what is read back,
 * when changes reach the disk, and what becomes of temporary files. A new start of the process is
 * imitated with Singletons::reset(), which drops the shared instances so that the next call to
 * standard() has to read the file. Calls such as synchronize() and writeFileAtomically() return an
 * optional error, so a false result means success.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestEnvironment.h"

namespace {

using UserDefaultsTest = testenv::Test;

TEST_F(UserDefaultsTest, AbsentKeysReadAsEmptyZeroAndNo) {
    auto defaults = fnd::UserDefaults::standard();
    // Puts one entry in the store, so the missing keys are looked up in a store that is not empty.
    defaults->set("number", 7);
    EXPECT_TRUE(defaults->object("missing").isNull());
    EXPECT_EQ(defaults->string("missing"), "");
    EXPECT_EQ(defaults->integer("missing"), 0);
    EXPECT_EQ(defaults->doubleValue("missing"), 0);
    EXPECT_FALSE(defaults->boolValue("missing"));
    EXPECT_TRUE(defaults->array("missing").empty());
    EXPECT_TRUE(defaults->dictionary("missing").empty());
    EXPECT_TRUE(defaults->data("missing").empty());
    EXPECT_FALSE(defaults->date("missing"));
    EXPECT_EQ(defaults->string("number"), "");  // a number is not a string
}

TEST_F(UserDefaultsTest, EveryKindSurvivesAReopen) {
    fnd::Array list{1, "two", 3.5};
    fnd::Dictionary dict{{"b", 1}, {"a", "x"}};
    {
        // The handle lives only in this block, so the test does not keep the old instance alive
        // through the reset below.
        auto defaults = fnd::UserDefaults::standard();
        defaults->set("s", "文字");
        // 1099511627776, too large for 32 bits, so a narrower integer anywhere on the way to the
        // file and back would show.
        defaults->set("i", int64_t{1} << 40);
        defaults->set("d", 2.25);
        defaults->set("b", true);
        defaults->set("arr", list);
        defaults->set("dict", dict);
        defaults->set("data", fnd::Data{0, 1, 255});
        defaults->set("date", fnd::Date{1449993600.5});
        // Set and then removed before the write: the key must not come back from the file.
        defaults->set("gone", 1);
        defaults->remove("gone");
        ASSERT_FALSE(defaults->synchronize());
    }
    std::string file = fnd::UserDefaults::standard()->file();
    fnd::Singletons::reset();
    // The reset drops the settings too, so the home folder is given again before standard() makes
    // its new instance. In the other order the defaults would be opened without it, and the file
    // could be a different one.
    auto settings = fnd::Singletons::shared<fnd::Settings>();
    settings->set("app_home", env.root() + "/home");

    auto reopened = fnd::UserDefaults::standard();
    EXPECT_EQ(reopened->file(), file);
    EXPECT_EQ(reopened->string("s"), "文字");
    EXPECT_EQ(reopened->integer("i"), int64_t{1} << 40);
    EXPECT_EQ(reopened->doubleValue("d"), 2.25);
    EXPECT_TRUE(reopened->boolValue("b"));
    EXPECT_EQ(reopened->array("arr"), list);
    // "b" was put in before "a", so this checks that the file keeps insertion order instead of
    // sorting the keys.
    EXPECT_EQ(reopened->dictionary("dict").keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(reopened->data("data"), (fnd::Data{0, 1, 255}));
    EXPECT_EQ(reopened->date("date"), fnd::Date{1449993600.5});
    EXPECT_FALSE(reopened->contains("gone"));
}

TEST_F(UserDefaultsTest, UnsynchronizedChangesAreWrittenWhenTheInstanceGoesAway) {
    // There is no synchronize() and no wait here, and the handle is a temporary. The reset
    // therefore lets go of the instance with its change still pending, and the value can only
    // survive if it is written on the way out.
    fnd::UserDefaults::standard()->set("k", "v");
    fnd::Singletons::reset();
    fnd::Singletons::shared<fnd::Settings>()->set("app_home", env.root() + "/home");
    EXPECT_EQ(fnd::UserDefaults::standard()->string("k"), "v");
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto defaults = fnd::UserDefaults::standard();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                defaults->set("k" + std::to_string(t) + "-" + std::to_string(i), i);
                // True at 0, 50, 100 and 150, so each thread saves four times while the others are
                // still setting keys.
                if (i % 50 == 0) {
                    EXPECT_FALSE(defaults->synchronize());
                }
            }
        });
    for (auto& w : writers) w.join();
    ASSERT_FALSE(defaults->synchronize());
    // A separate instance built on the same file reads what is on disk, not what the shared
    // instance holds in memory. The four threads use different keys, 200 each, which makes 800.
    fnd::UserDefaults reread(defaults->file());
    EXPECT_EQ(reread.dictionaryRepresentation().size(), 800u);
    EXPECT_EQ(reread.integer("k3-199"), 199);
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmpty) {
    std::string file = fnd::paths::join(fnd::paths::preferences(), "standard.json");
    // Must come before the first standard() of the test, so that the instance meets the damaged
    // text when it loads.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(file, std::string("{not json")));
    auto defaults = fnd::UserDefaults::standard();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    // A damaged file must not leave the store unusable: later changes are still taken and saved.
    defaults->set("k", 1);
    EXPECT_FALSE(defaults->synchronize());
}

}  // namespace

namespace {

using DurableWriteTest = testenv::Test;

TEST_F(DurableWriteTest, ChangesReachTheDiskSoonWithoutASynchronize) {
    auto defaults = fnd::UserDefaults::standard();
    const std::string file = defaults->file();
    defaults->set("first", 1);
    defaults->set("second", 2);
    EXPECT_FALSE(fnd::paths::fileExists(file));  // coalesced: not one write per change
    runFor(fnd::UserDefaults::kWriteDelay);
    auto bytes = fnd::paths::readFile(file);
    ASSERT_TRUE(bytes);
    auto stored = fnd::Value::parseJson(std::string(bytes->begin(), bytes->end()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->asDictionary()["first"].asInt(), 1);
    EXPECT_EQ(stored->asDictionary()["second"].asInt(), 2);
    // A later change gets a write of its own, even when the process is then killed.
    defaults->remove("first");
    // The first delayed write is already done, so the removal needs a new one to be scheduled. A
    // store that scheduled only once would still show "first" in the file.
    runFor(fnd::UserDefaults::kWriteDelay);
    bytes = fnd::paths::readFile(file);
    EXPECT_FALSE(fnd::Value::parseJson(std::string(bytes->begin(), bytes->end()))->asDictionary().contains("first"));
}

TEST_F(DurableWriteTest, LeftoversOfKilledWritesGoOnTheNextStart) {
    const std::string dir = fnd::paths::join(fnd::paths::library(), "kept");
    ASSERT_FALSE(fnd::paths::ensureDirectory(dir));
    const std::string leftover = fnd::paths::join(dir, "state.json.tmp-a1B2c3");
    const std::string lookalike = fnd::paths::join(dir, "notes.tmp-keep");  // not one of ours
    for (const auto& path : {leftover, lookalike})
        std::ofstream(path) << "half a write";
    fnd::Singletons::reset();  // a new start
    // Writes a different file in the same folder: the leftover of state.json has to go although
    // state.json itself is not written again.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(fnd::paths::join(dir, "other.json"), std::string("{}")));
    EXPECT_FALSE(fnd::paths::fileExists(leftover));
    EXPECT_TRUE(fnd::paths::fileExists(lookalike));
    EXPECT_TRUE(fnd::paths::fileExists(fnd::paths::join(dir, "other.json")));
}

TEST_F(DurableWriteTest, AnotherProcesssWriteInProgressIsNotSwept) {
    const std::string dir = fnd::paths::join(fnd::paths::library(), "shared");
    ASSERT_FALSE(fnd::paths::ensureDirectory(dir));
    // A writer elsewhere holds the lock on its temporary file while it writes.
    const std::string inProgress = fnd::paths::join(dir, "shot.png.tmp-Zx9Qw1");
    std::ofstream(inProgress) << "half a picture";
    int writer = ::open(inProgress.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A flock belongs to the open file description, not to the process. A second open of the same
    // file conflicts with this one even inside one process, so the descriptor can play the part of
    // another process. Closing it drops the lock.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    fnd::Singletons::reset();  // this process starts and writes into the same folder
    ASSERT_FALSE(fnd::paths::writeFileAtomically(fnd::paths::join(dir, "mine.png"), std::string("mine")));
    EXPECT_TRUE(fnd::paths::fileExists(inProgress));
    ::close(writer);  // the writer is gone (killed): the next start sweeps its leftover
    fnd::Singletons::reset();
    ASSERT_FALSE(fnd::paths::writeFileAtomically(fnd::paths::join(dir, "mine.png"), std::string("again")));
    EXPECT_FALSE(fnd::paths::fileExists(inProgress));
}

TEST_F(DurableWriteTest, AFailedWriteIsAnErrorAndKeepsTheOldFile) {
    const std::string dir = fnd::paths::join(fnd::paths::library(), "locked");
    const std::string path = fnd::paths::join(dir, "state.json");
    // The folder is not made beforehand, so the write has to create it.
    ASSERT_FALSE(fnd::paths::writeFileAtomically(path, std::string("old")));
    // A target that is a folder cannot be replaced by a file.
    ASSERT_FALSE(fnd::paths::ensureDirectory(fnd::paths::join(dir, "folder.json")));
    EXPECT_TRUE(fnd::paths::writeFileAtomically(fnd::paths::join(dir, "folder.json"), std::string("new")));
    auto bytes = fnd::paths::readFile(path);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
    // Nothing half-written stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
