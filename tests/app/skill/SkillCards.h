#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/model/TQConfig_Card.h"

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

}  // namespace skilltest
