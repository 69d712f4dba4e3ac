#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/TQConfig_Card.h"
#include "platform/backend/service/Service.h"

// Cards and cool-down dates for tests of skills.
namespace skilltest {

// Server now is 2015-12-13 16:00:00 (the manual clock read in Asia/Shanghai).
constexpr const char* kRunning = "2015-12-13 17:00:00";  // a cool-down still running
constexpr const char* kPassed = "2015-12-13 15:00:00";   // a cool-down over

// Card `no` with a skill of `category` whose result is `result`.
inline std::shared_ptr<TQConfig_Card> card(int64_t no, int64_t category, const std::string& result,
                                           const std::string& level = "1") {
    auto c = std::make_shared<TQConfig_Card>();
    c->setCardNo(no);
    c->setCardName("卡" + std::to_string(no));
    c->setCardSkillName("技能" + std::to_string(no));
    c->setCardSkillDetail("说明" + std::to_string(no));
    c->setCardSkillCategory(category);
    c->setCardSkillResult(result);
    c->setCardSkillLevel(level);
    return c;
}

// The cards in the service's catalogue too, written as the operator: a cast on another user
// writes only what a card of the service's catalogue gives.
inline void intoCatalogue(backend::Service& service, const std::vector<std::shared_ptr<TQConfig_Card>>& cards) {
    for (const auto& c : cards) {
        backend::Json changes = backend::Json::object();
        changes["cardNo"] = c->cardNo();
        changes["cardSkillCategory"] = c->cardSkillCategory();
        changes["cardSkillResult"] = c->cardSkillResult().value_or("");
        changes["cardSkillLevel"] = c->cardSkillLevel().value_or("");
        backend::Json body = backend::Json::object();
        body["className"] = "TQConfig_Card";
        body["changes"] = std::move(changes);
        auto answer = service.handleAsOperator("records.save", body);
        EXPECT_TRUE(answer.ok()) << answer.message;
    }
}

}  // namespace skilltest
