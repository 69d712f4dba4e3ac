// Another user's effects record holds what casting a card gives: the three effects and their
// end dates, each effect a card's short text, each end date no later than now plus the longest
// effect ("ActiveTimeOfCard1"). Over the network, every other write on Alice's record is
// refused with nothing stored; a cast and a clear as the app sends them work, and Alice's own
// record stays hers.
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/sdk/ErrorCodes.h"
#include "servercode/EffectTimes.h"
#include "tests/backend/DatabaseSnapshot.h"
#include "tests/backend/ServedRecords.h"

namespace backendtest {
namespace {

using backend::Json;

constexpr double kLongest = 86400;  // the seeded "ActiveTimeOfCard1"

struct Case {
    std::string name;
    // The changes, given now + the longest effect as a time text, and now.
    std::function<Json(const std::string& latest, const std::string& now)> changes;
};

std::vector<Case> cases() {
    return {
        {"title for ever", [](const std::string&, const std::string&) {
             return Json{{"userTitle", "单身贵族"}, {"userTitleEndDate", "9999-12-31 23:59:59"}};
         }},
        {"headwear past the longest effect", [](const std::string& latest, const std::string&) {
             std::string later = latest;
             later[18] = char(later[18] == '9' ? '0' : later[18] + 1);
             if (later[18] == '0') later[17] = char(later[17] + 1);
             return Json{{"avatarTag", "crown"}, {"avatarTagEndDate", later}};
         }},
        {"voice ending in another form", [](const std::string&, const std::string&) {
             return Json{{"autoMessageSkill", "voice_cat"}, {"autoMessageEndDate", "2015-12-13T16:00:00"}};
         }},
        {"title ending on a number", [](const std::string&, const std::string&) {
             return Json{{"userTitle", "土豪"}, {"userTitleEndDate", 1e12}};
         }},
        {"title of 60 KB", [](const std::string& latest, const std::string&) {
             return Json{{"userTitle", std::string(60 * 1024, 'x')}, {"userTitleEndDate", latest}};
         }},
        {"title with a line break", [](const std::string& latest, const std::string&) {
             return Json{{"userTitle", "土豪\n管理员"}, {"userTitleEndDate", latest}};
         }},
        {"headwear as a pointer", [](const std::string& latest, const std::string&) {
             return Json{{"avatarTag", pointer("_User", "x")}, {"avatarTagEndDate", latest}};
         }},
        {"title added as a list", [](const std::string& latest, const std::string&) {
             return Json{{"userTitle", op("Add", {"土豪"})}, {"userTitleEndDate", latest}};
         }},
        {"title no card gives", [](const std::string& latest, const std::string&) {
             return Json{{"userTitle", "管理员"}, {"userTitleEndDate", latest}};
         }},
        {"a card's title as headwear", [](const std::string& latest, const std::string&) {
             return Json{{"avatarTag", "土豪"}, {"avatarTagEndDate", latest}};
         }},
        {"end date incremented", [](const std::string&, const std::string&) { return Json{{"userTitleEndDate", increment(1)}}; }},
        {"a field of its own", [](const std::string&, const std::string&) { return Json{{"nickname", "mallory"}}; }},
        {"a valid title beside a lasting one", [](const std::string& latest, const std::string&) {
             return Json{{"userTitle", "土豪"}, {"userTitleEndDate", latest}, {"avatarTag", "crown"},
                         {"avatarTagEndDate", "2999-01-01 00:00:00"}};
         }},
    };
}

class SkillEffectsTest : public ServedRecordsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ServedRecordsTest::SetUp();
        ASSERT_FALSE(service()->setParameter("ActiveTimeOfCard1", kLongest));
        effects = made(alice, "TQSkillProperty", Json::object());
        ASSERT_EQ(save(alice, "_User", aliceId, {{"skillProperty", pointer("TQSkillProperty", effects)}}).code, 0);
    }
    std::string textAt(double seconds) { return times.textAt(seconds); }

    const servercode::EffectTimes times{servercode::EffectTimes::storedZone()};
    std::string effects;
};

TEST_P(SkillEffectsTest, OnlyWhatACastGives) {
    const Case& c = GetParam();
    const double now = service()->now();
    const Json before = stored("TQSkillProperty", effects);
    const auto snapshot = databaseSnapshot(*service());
    auto answer = save(mallory, "TQSkillProperty", effects, c.changes(textAt(now + kLongest), textAt(now)));
    EXPECT_EQ(answer.code, backend::errc::kOperationForbidden) << answer.message;
    EXPECT_EQ(databaseSnapshot(*service()), snapshot);
    EXPECT_EQ(stored("TQSkillProperty", effects), before);

    // A title cast as the app casts it: the card's title until now plus the longest effect.
    auto cast = save(mallory, "TQSkillProperty", effects, {{"userTitle", "单身贵族"}, {"userTitleEndDate", textAt(now + kLongest)}});
    ASSERT_EQ(cast.code, 0) << cast.message;
    EXPECT_EQ(stored("TQSkillProperty", effects)["userTitle"], "单身贵族");
    // A clear takes it away again.
    const Json gone{{"__op", "Delete"}};
    auto clear = save(mallory, "TQSkillProperty", effects, {{"userTitle", gone}, {"userTitleEndDate", gone}});
    ASSERT_EQ(clear.code, 0) << clear.message;
    EXPECT_FALSE(stored("TQSkillProperty", effects).contains("userTitle"));
    // Alice's own record is hers to write as she likes.
    EXPECT_EQ(save(alice, "TQSkillProperty", effects, c.changes(textAt(now + kLongest), textAt(now))).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SkillEffectsTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
}  // namespace backendtest
