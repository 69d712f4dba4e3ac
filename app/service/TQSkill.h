#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TQConfig_Card.h"
#include "platform/backend/sdk/BackendUser.h"
#include "platform/foundation/Error.h"

// The skill of a card: how many uses it grants, how long its effect runs and how long the
// caster waits before the next use (online parameters for skill level 1, zero for every other
// level), and the cast on a target user with its refusals. The caster is always the current
// user; effects live in the target's TQSkillProperty record. All times are text times of the
// server clock. Made per use by its caller; main thread only.
class TQSkill : public std::enable_shared_from_this<TQSkill> {
public:
    using Block = std::function<void(bool succeeded, fnd::MaybeError error)>;

    static constexpr const char* kErrorDomain = "can't use skill";
    // The target already has (or, for a clear, does not have) the effect.
    static constexpr int64_t kErrorRefused = 10010;
    // No target, or a target without an effects record: nothing to write to.
    static constexpr int64_t kErrorNoTarget = 10011;
    // Nobody is signed in: there is no caster.
    static constexpr int64_t kErrorNoCaster = 10012;
    // How often the target is looked up before giving up.
    static constexpr int kUserLookupAttempts = 3;

    static constexpr const char* kSkillNumParameter = "SkillNumberOfCard1";
    static constexpr const char* kActiveTimeParameter = "ActiveTimeOfCard1";
    static constexpr const char* kCDParameter = "CDOfCard1";

    // Keeps the target's id, loads the target (blocking) and takes the current user's card.
    static std::shared_ptr<TQSkill> initWithUserId(const std::string& userId);
    // The current user's card, no target.
    static std::shared_ptr<TQSkill> init();
    // The given card, no target.
    static std::shared_ptr<TQSkill> initWithCard(std::shared_ptr<TQConfig_Card> card);

    // Loads skillUser with its skillProperty record (blocking, a few attempts).
    void userInfoInit();

    // The online parameter as an integer for a card of level 1; 0 for any other level.
    int64_t skillConfigParamFromLevelStr(const std::string& parameter) const;
    int64_t skillNumFromLevel() const;
    double skillActiveTimeFromLevel() const;
    double skillCDTimeForLevel() const;

    // Casts the skill on skillUser. Checks neither the uses left nor the cool-down.
    void useSkillWithBlock(Block block);

    // The server clock's comparison: YES when the time has passed.
    bool curDateStrMoreThanDateStr(const std::optional<std::string>& time) const;
    // The server clock's now plus the seconds as "yyyy-MM-dd HH:mm:ss"; nothing before the
    // clock has its first server time.
    std::optional<std::string> addTimeSinceNow(double seconds) const;
    std::optional<std::string> addSkillTimeSinceNow() const { return addTimeSinceNow(skillActiveTimeFromLevel()); }
    std::optional<std::string> addCDTimeSinceNow() const { return addTimeSinceNow(skillCDTimeForLevel()); }
    // Seconds until the current user's cool-down ends (zero or negative once it is over,
    // 0 without a cool-down date).
    double skillCDTimeInterval() const;
    // The current user's uses left.
    int64_t skillNum() const;

    std::optional<std::string> skillDetials() const;
    std::optional<std::string> skillName() const;
    int64_t skillCategory() const;
    // What a refusal says to the caster, by the card's category; nothing for other categories.
    std::optional<std::string> skillCategoryStr() const;
    static std::optional<std::string> refusalTextForCategory(int64_t category);

    const std::shared_ptr<backend::BackendUser>& skillUser() const { return skillUser_; }
    void setSkillUser(std::shared_ptr<backend::BackendUser> user) { skillUser_ = std::move(user); }
    const std::shared_ptr<TQConfig_Card>& card() const { return card_; }

private:
    TQSkill() = default;

    std::shared_ptr<TQConfig_Card> card_;
    std::string skillUserId_;
    std::shared_ptr<backend::BackendUser> skillUser_;
};
