/*
 * Checks how the card catalogue is loaded, cached and looked up. A load through carConfigInit
 * either reads the cache file or fetches from the service; a successful fetch replaces the shared
 * card array, rewrites the file, takes over the version and posts one notification. The fixture
 * counts those notifications, and the tests combine that count with the name of the first card to
 * tell which source was used. TQShareParam and the cache file are shared between loads, so tests
 * that depend on them set them first. The last test checks the random serial numbers and needs no
 * backend.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/model/TQConfig_Card.h"
#include "app/service/TQShareFunction.h"
#include "app/service/TQShareParam.h"
#include "app/service/YVFileSystem.h"
#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "tests/app/AppTest.h"

namespace {

std::shared_ptr<TQConfig_Card> card(int64_t no, const std::string& name, int64_t category = 1) {
    auto c = std::make_shared<TQConfig_Card>();
    c->setCardNo(no);
    c->setCardName(name);
    c->setCardSkillCategory(category);
    return c;
}

// The service holds the seeded catalogue (first card: number 1, "白狐") and the operator's
// catalogue version 5, which this device has fetched into its parameter cache.
class CatalogueTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        // The cache file holds archived cards, so the class is registered before a test writes or
        // loads one.
        TQConfig_Card::registerArchiveClass();
        // The call answers an error or nothing, so false means that it worked.
        ASSERT_FALSE(service->setParameter("VersionOfCardConfig", 5));
        bool fetched = false;
        backend::OnlineParameters::fetchAllInBackground([&](fnd::Dictionary, fnd::MaybeError) { fetched = true; });
        // The fetch answers later through its callback. Waiting here makes sure the parameters are
        // on the device before a test starts a load.
        ASSERT_TRUE(runUntil([&] { return fetched; }));
        observer = fnd::NotificationCenter::defaultCenter()->addObserver(
            this, TQShareFunction::kFetchCardConfigNotification, [this](const fnd::Notification&) { ++announced; });
    }
    // The observer captures this fixture, so it is removed before the fixture goes away.
    void TearDown() override { fnd::NotificationCenter::defaultCenter()->removeObserver(this); }

    void writeCacheFile(const std::string& name) {
        // The card's name is chosen by the test and differs from the seeded first card, so
        // firstName() tells the file from a fetch.
        fnd::Array cards{fnd::Value(card(900, name))};
        ASSERT_TRUE(YVFileSystem::defaultFS()->saveObject(fnd::Value(cards), TQShareFunction::cardConfigPath()));
    }
    std::optional<std::string> firstName() {
        const auto& cards = TQShareParam::shareInstance()->cardConfigArray();
        return cards.empty() ? std::nullopt : cards.front()->cardName();
    }
    // Waits until no fetch is running, whether it succeeded or failed, and returns at once after a
    // load from the file. The result of the wait is not checked, so a fetch that never ends shows
    // up in the checks that follow.
    void settle(const std::shared_ptr<TQShareFunction>& f) {
        runUntil([&] { return !f->isFetchingCardConfig(); });
    }

    fnd::NotificationCenter::TokenPtr observer;
    int announced = 0;
};

TEST_F(CatalogueTest, VersionRuleDecidesBetweenFileAndFetch) {
    struct Case {
        const char* what;
        std::optional<int> operatorVersion;  // in this run's online parameters
        std::optional<int> takenOver;        // versionOfCardConfig before the load
        bool file;
        bool fetches;
    };
    // A missing file always fetches. With a file, a fetch needs an operator version above the one
    // taken over: 5 against 4 fetches, 4 against 4 and 3 against 4 do not. Without a taken-over
    // version there is nothing to compare, and the file is used even though the operator has 5.
    const Case cases[] = {
        {"first start: nothing at all", std::nullopt, std::nullopt, false, true},
        {"newer operator version", 5, 4, true, true},
        {"equal version with a file", 4, 4, true, false},
        {"older version with a file", 3, 4, true, false},
        {"no taken-over version: the file decides", 5, std::nullopt, true, false},
        {"no taken-over version and no file", 5, std::nullopt, false, true},
        {"no operator version and no file", std::nullopt, 4, false, true},
    };
    for (const auto& c : cases) {
        auto param = TQShareParam::shareInstance();
        // The parameters and the file outlive each row, so all of them are set again. Without
        // this, the file written by a fetching row would change the next row's outcome.
        param->setCardConfigArray({});
        param->setOnlineParamDict(c.operatorVersion ? std::optional(fnd::Dictionary{{"VersionOfCardConfig", *c.operatorVersion}})
                                                    : std::nullopt);
        param->setVersionOfCardConfig(c.takenOver ? fnd::Value(*c.takenOver) : fnd::Value());
        fnd::paths::removeFile(TQShareFunction::cardConfigPath());
        if (c.file) writeCacheFile("缓存");
        announced = 0;

        // A new object is made for each row because the shared one from defaultFunc() starts its
        // load when it is created, before a row could arrange its state.
        auto f = std::make_shared<TQShareFunction>();
        f->carConfigInit();
        settle(f);

        if (c.fetches) {
            EXPECT_EQ(firstName(), "白狐") << c.what;
            EXPECT_EQ(announced, 1) << c.what;
            // The version is 5 even in the rows without online parameters in this run, because 5
            // is what SetUp gave the service and let the device fetch.
            EXPECT_EQ(param->versionOfCardConfig().asInt(), 5) << c.what;
            // The cache now holds the fetched catalogue.
            auto cached = YVFileSystem::defaultFS()->loadObjectFromFilePath(TQShareFunction::cardConfigPath());
            ASSERT_TRUE(cached) << c.what;
            EXPECT_EQ(cached->asArray().size(), param->cardConfigArray().size()) << c.what;
            EXPECT_EQ(cached->asArray().front().as<TQConfig_Card>()->cardName(), "白狐") << c.what;
        } else {
            EXPECT_EQ(firstName(), "缓存") << c.what;
            EXPECT_EQ(announced, 0) << c.what;
            // Reading the file leaves the taken-over version alone, including when there was none.
            EXPECT_EQ(param->versionOfCardConfig(), c.takenOver ? fnd::Value(*c.takenOver) : fnd::Value()) << c.what;
        }
        EXPECT_FALSE(ui::AlertView::topAlert()) << c.what;
    }
}

TEST_F(CatalogueTest, SharedInstanceLoadsOnCreation) {
    writeCacheFile("缓存");
    // Asking for the shared instance is enough to load the file. No wait follows, since this path
    // is finished when the call returns.
    auto f = TQShareFunction::defaultFunc();
    EXPECT_EQ(firstName(), "缓存");
    EXPECT_EQ(TQShareFunction::defaultFunc(), f);
    EXPECT_EQ(announced, 0);
}

TEST_F(CatalogueTest, LoadsAskedForDuringAFetchShareIt) {
    auto f = std::make_shared<TQShareFunction>();
    f->carConfigInit();
    // There is no cache file yet, so the first load has to fetch and is still under way when the
    // call returns.
    ASSERT_TRUE(f->isFetchingCardConfig());
    // The online parameters arrive meanwhile: a newer version would fetch, but waits.
    auto param = TQShareParam::shareInstance();
    // Version 5 against 4 would start a fetch by itself. The two loads below must join the running
    // one instead of starting their own.
    param->setOnlineParamDict(fnd::Dictionary{{"VersionOfCardConfig", 5}});
    param->setVersionOfCardConfig(4);
    f->carConfigInit();
    f->carConfigInit();
    settle(f);
    // The extra time would let a second fetch finish and announce itself, so the count of 1 shows
    // that there was none.
    runFor(5);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(param->versionOfCardConfig().asInt(), 5);
    // Now the version is taken over: a further load reads the file.
    f->carConfigInit();
    // The file now exists and the versions are equal at 5, so the load ends without a fetch.
    EXPECT_FALSE(f->isFetchingCardConfig());
    EXPECT_EQ(announced, 1);
}

TEST_F(CatalogueTest, FailedFetchAlertsAndRetriesUntilItSucceeds) {
    auto param = TQShareParam::shareInstance();
    param->setCardConfigArray({card(1, "旧的")});
    // This fails just the next records request, so it has to be armed again before each attempt
    // that should fail.
    service->faults().failNext(backend::errc::kConnectionFailed, "records");
    auto f = std::make_shared<TQShareFunction>();
    f->carConfigInit();
    settle(f);

    auto alert = ui::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "友情提示");
    EXPECT_EQ(alert->message(), "配置信息获取失败");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "重新加载");
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(firstName(), "旧的");  // a failure keeps what was there
    EXPECT_EQ(announced, 0);

    // The retry fails again: another alert.
    service->faults().failNext(backend::errc::kConnectionFailed, "records");
    // The tap starts the next fetch, which is why the failure is armed before it.
    ASSERT_TRUE(alert->tapButtonAtIndex(0));
    settle(f);
    auto second = ui::AlertView::topAlert();
    ASSERT_TRUE(second);
    // A new alert has to appear; the first one still standing there would not show that the retry
    // had failed.
    EXPECT_NE(second, alert);
    EXPECT_EQ(announced, 0);

    // The next retry succeeds.
    ASSERT_TRUE(second->tapButtonAtIndex(0));
    settle(f);
    EXPECT_FALSE(ui::AlertView::topAlert());
    EXPECT_EQ(firstName(), "白狐");
    EXPECT_EQ(announced, 1);
}

TEST_F(CatalogueTest, EmptyCatalogueIsCachedAnnouncedAndAnswersNothing) {
    // An operator with no cards at all.
    for (const char* cls : {"TQConfig_Card", "TQConfig_Card_Review"}) {
        // Both classes are emptied, because the review switch decides which of them the device
        // reads. The limit of 1000 has to cover the whole seeded catalogue.
        auto found = service->handleAsOperator("records.find", backend::Json{{"className", cls}, {"limit", 1000}});
        ASSERT_TRUE(found.ok());
        backend::Json objects = backend::Json::array();
        for (const auto& r : found.body["results"]) objects.push_back({{"className", cls}, {"objectId", r["objectId"]}});
        ASSERT_TRUE(service->handleAsOperator("records.delete", backend::Json{{"objects", objects}}).ok());
    }
    auto f = std::make_shared<TQShareFunction>();
    f->carConfigInit();
    settle(f);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(TQShareParam::shareInstance()->cardConfigArray().empty());
    auto cached = YVFileSystem::defaultFS()->loadObjectFromFilePath(TQShareFunction::cardConfigPath());
    // An empty result counts as a success: the file exists and holds an empty array, which is
    // different from having no file.
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->asArray().empty());
    EXPECT_FALSE(f->fetchCardObjectByNo(1));
}

TEST_F(CatalogueTest, LookupsByCardNumber) {
    auto user = signUp("walker");  // card 7, serial "0420"
    auto f = std::make_shared<TQShareFunction>();
    auto param = TQShareParam::shareInstance();
    // Number 5 appears twice to fix which card wins. The signed-in user's 7 has category 3, which
    // gives the name and the skill image expected below.
    param->setCardConfigArray({card(5, "甲", 2), card(7, "乙", 3), card(5, "丙", 4)});

    EXPECT_EQ(f->fetchCardObjectByNo(5)->cardName(), "甲");  // the first of equal numbers wins
    EXPECT_FALSE(f->fetchCardObjectByNo(6));
    EXPECT_EQ(f->getCurrentCardConfig()->cardName(), "乙");
    EXPECT_EQ(f->getCurrentSpecialName(), "乙#0420");
    EXPECT_EQ(f->getCardCategorySkillImage(), "skill_voice");

    // Categories 1 to 4 each have an image. The neighbours 0 and 5 lie just outside that range and
    // must answer nothing, for the guide image as well.
    struct Case { int64_t category; std::optional<std::string> menu; };
    for (Case c : {Case{1, "skill_clear"}, Case{2, "skill_head"}, Case{3, "skill_voice"}, Case{4, "skill_name"},
                   Case{0, std::nullopt}, Case{5, std::nullopt}}) {
        param->setCardConfigArray({card(7, "乙", c.category)});
        EXPECT_EQ(f->getCardCategorySkillImage(), c.menu) << c.category;
        if (!c.menu) {
            EXPECT_FALSE(f->getCardCategoryGuideImage()) << c.category;
        }
    }

    // The user's card is not in the catalogue: every lookup of the current card answers nothing.
    param->setCardConfigArray({card(8, "丁", 1)});
    EXPECT_FALSE(f->getCurrentCardConfig());
    EXPECT_FALSE(f->getCurrentSpecialName());
    EXPECT_FALSE(f->getCardCategorySkillImage());
    EXPECT_FALSE(f->getCardCategoryGuideImage());
}

class RandomCardNumberTest : public testenv::Test {};

TEST_F(RandomCardNumberTest, AlwaysFourDigits) {
    // regex_match has to cover the whole string, so 42 written without padding fails while "0042"
    // passes.
    std::regex fourDigits("[0-9]{4}");
    std::set<char> firstDigits;
    for (int i = 0; i < 500; ++i) {
        std::string serial = TQShareFunction::getRandomCardNumber();
        ASSERT_TRUE(std::regex_match(serial, fourDigits)) << serial;
        firstDigits.insert(serial[0]);
    }
    // With evenly spread first digits, the chance that none of 500 serials starts with 0 is 0.9 to
    // the power of 500, about 1e-23, so this check does not fail by luck.
    EXPECT_TRUE(firstDigits.count('0'));  // leading zeros are kept
}

}  // namespace
