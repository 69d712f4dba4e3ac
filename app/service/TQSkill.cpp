/*
 * Works out what a card's skill grants and casts it on a target user. The factories settle the
 * card and whether a target is loaded, and the level-based numbers follow from that card. A cast
 * runs in a fixed order: choose the rule by category, change the target's effects record in
 * memory, save it, then charge the caster and save again. The block is told the outcome at
 * whichever step ends this chain. Times are made and compared through the shared YVTimeSystem
 * clock.
 */
#include "app/service/TQSkill.h"

#include <cstdlib>

#include "app/model/TQCodes.h"
#include "app/model/TQCustomUser.h"
#include "app/model/TQSkillProperty.h"
#include "app/service/TQShareFunction.h"
#include "app/service/YVTimeSystem.h"
#include "app/service/chat/CDCache.h"
#include "platform/backend/sdk/BackendQuery.h"
#include "platform/backend/sdk/OnlineParameters.h"
#include "platform/foundation/Log.h"

namespace {

// A decimal text read as an integer the lenient way: leading blanks, a sign and the digits
// that follow; anything unreadable is 0.
int64_t integerValue(const std::optional<std::string>& text) {
    if (!text) return 0;
    // "12abc" gives 12 and "abc" gives 0; a number too large for the type is clamped to its limit.
    return std::strtoll(text->c_str(), nullptr, 10);
}

fnd::Error skillError(int64_t code, std::string text) { return fnd::Error(code, TQSkill::kErrorDomain, std::move(text)); }

}  // namespace

std::shared_ptr<TQSkill> TQSkill::initWithUserId(const std::string& userId) {
    // The constructor is private, so std::make_shared cannot reach it. The id must be set before
    // userInfoInit(), which queries by it.
    auto skill = std::shared_ptr<TQSkill>(new TQSkill());
    skill->skillUserId_ = userId;
    skill->userInfoInit();
    skill->card_ = TQShareFunction::defaultFunc()->getCurrentCardConfig();
    return skill;
}

std::shared_ptr<TQSkill> TQSkill::init() {
    auto skill = std::shared_ptr<TQSkill>(new TQSkill());
    skill->card_ = TQShareFunction::defaultFunc()->getCurrentCardConfig();
    return skill;
}

std::shared_ptr<TQSkill> TQSkill::initWithCard(std::shared_ptr<TQConfig_Card> card) {
    auto skill = std::shared_ptr<TQSkill>(new TQSkill());
    skill->card_ = std::move(card);
    return skill;
}

// Stops at the first answer that really is a user; an error and an object of another type both use
// up an attempt. There is no pause between attempts. When all fail, skillUser_ keeps its earlier
// value, which is null on a new object, and a cast needs it to find the effects record.
void TQSkill::userInfoInit() {
    for (int attempt = 0; attempt < kUserLookupAttempts; ++attempt) {
        auto query = backend::BackendQuery::userQuery();
        query.whereKeyEqualTo("objectId", fnd::Value(skillUserId_));
        query.includeKey("skillProperty");
        auto found = query.getFirstObject();
        if (auto user = std::dynamic_pointer_cast<backend::BackendUser>(found.value)) {
            skillUser_ = user;
            return;
        }
    }
}

int64_t TQSkill::skillConfigParamFromLevelStr(const std::string& parameter) const {
    // A missing card counts like a level other than 1. The result is then 0, so a time built from
    // it ends at the clock's present moment.
    if (!card_ || integerValue(card_->cardSkillLevel()) != 1) return 0;
    return backend::OnlineParameters::parameterForKey(parameter).asInt();
}

int64_t TQSkill::skillNumFromLevel() const { return skillConfigParamFromLevelStr(kSkillNumParameter); }

double TQSkill::skillActiveTimeFromLevel() const { return double(skillConfigParamFromLevelStr(kActiveTimeParameter)); }

double TQSkill::skillCDTimeForLevel() const { return double(skillConfigParamFromLevelStr(kCDParameter)); }

bool TQSkill::curDateStrMoreThanDateStr(const std::optional<std::string>& time) const {
    return YVTimeSystem::sharedInstance()->curDateStrMoreThanDateStr(time);
}

// With the clock at 1000 seconds, adding 60 formats the moment 1060. Without a clock time the
// result is absent, and a cast would store that absent value as the end date.
std::optional<std::string> TQSkill::addTimeSinceNow(double seconds) const {
    auto clock = YVTimeSystem::sharedInstance();
    if (!clock->curDate()) return std::nullopt;
    return clock->getDateString(fnd::Date{clock->curDate()->seconds + seconds}, YVTimeSystem::kStyleDateTime);
}

// Zero also stands for no signed-in user, an end date that cannot be parsed and a clock without a
// time, so it does not prove that a cool-down ran out. An end at 1090 with the clock at 1000 gives
// 90; at 1100 it gives -10.
double TQSkill::skillCDTimeInterval() const {
    auto caster = TQCustomUser::current();
    if (!caster) return 0;
    auto end = caster->skillCDDate();
    if (!end) return 0;
    auto clock = YVTimeSystem::sharedInstance();
    auto endDate = clock->getDate(*end, YVTimeSystem::kStyleDateTime);
    if (!endDate || !clock->curDate()) return 0;
    return endDate->seconds - clock->curDate()->seconds;
}

int64_t TQSkill::skillNum() const {
    auto caster = TQCustomUser::current();
    return caster ? caster->skillNum() : 0;
}

std::optional<std::string> TQSkill::skillDetials() const { return card_ ? card_->cardSkillDetail() : std::nullopt; }

std::optional<std::string> TQSkill::skillName() const { return card_ ? card_->cardSkillName() : std::nullopt; }

int64_t TQSkill::skillCategory() const { return card_ ? card_->cardSkillCategory() : 0; }

std::optional<std::string> TQSkill::skillCategoryStr() const { return refusalTextForCategory(skillCategory()); }

// The refusal error from useSkillWithBlock() carries an empty text, so the wording for the caster
// has to be taken from here. skillCategoryStr() picks it by this object's own card.
std::optional<std::string> TQSkill::refusalTextForCategory(int64_t category) {
    switch (category) {
        case tq::kSkillCategoryClear: return "对方没有被施放技能，无法清除";
        case tq::kSkillCategoryHeadwear: return "对方已经有头饰啦";
        case tq::kSkillCategoryAutoVoice: return "对方已经有自动回复语音啦";
        case tq::kSkillCategoryTitle: return "对方已经有称号啦";
        default: return std::nullopt;
    }
}

// The block may be empty and is tested before each call. Early failures call it before this method
// returns; later outcomes arrive from the save callbacks.
void TQSkill::useSkillWithBlock(Block block) {
    auto caster = TQCustomUser::current();
    if (!caster) {
        if (block) block(false, skillError(kErrorNoCaster, "nobody is signed in"));
        return;
    }
    // The caster's card afresh: its category picks the rule, and a clear reads what to clear
    // from it; a set writes the value of this skill's own card.
    auto casterCard = TQShareFunction::defaultFunc()->fetchCardObjectByNo(caster->cardNo());
    int64_t category = casterCard ? casterCard->cardSkillCategory() : 0;
    std::shared_ptr<TQSkillProperty> property =
        skillUser_ ? TQCustomUser(skillUser_).skillProperty() : std::shared_ptr<TQSkillProperty>();
    fnd::Log::line("skill target title: " + (property ? property->userTitle().value_or("(none)") : "(none)"));

    // Returns nothing, so "return refuse();" both reports and leaves the method before any save.
    // Capturing by reference works because the lambda is used only while this method runs.
    auto refuse = [&] {
        if (block) block(false, skillError(kErrorRefused, {}));
    };
    // The two kinds of cast read this test in opposite ways: a clear is refused when the end has
    // passed, since no effect is left, while a set is refused when it has not, since the old
    // effect still runs.
    auto passed = [&](const std::optional<std::string>& end) { return curDateStrMoreThanDateStr(end); };

    std::optional<std::string> value = card_ ? card_->cardSkillResult() : std::nullopt;
    switch (category) {
        case tq::kSkillCategoryClear: {
            // The card's result text selects the effect to clear: 3 the title, 2 the avatar tag, 1
            // the automatic message. Unreadable text becomes 0 and matches none of them.
            int64_t what = integerValue(casterCard->cardSkillResult());
            if (what == 3) {
                if (passed(property ? property->userTitleEndDate() : std::nullopt)) return refuse();
                property->setUserTitle(std::nullopt);
                property->setUserTitleEndDate(std::nullopt);
            } else if (what == 2) {
                if (passed(property ? property->avatarTagEndDate() : std::nullopt)) return refuse();
                property->setAvatarTag(std::nullopt);
                property->setAvatarTagEndDate(std::nullopt);
            } else if (what == 1) {
                if (passed(property ? property->autoMessageEndDate() : std::nullopt)) return refuse();
                property->setAutoMessageSkill(std::nullopt);
                property->setAutoMessageEndDate(std::nullopt);
            }
            break;
        }
        case tq::kSkillCategoryHeadwear:
            // A missing record skips both steps and reaches the kErrorNoTarget answer below the
            // switch.
            if (property && !passed(property->avatarTagEndDate())) return refuse();
            if (property) {
                // Value and end date change together, because later casts judge the effect by its
                // end date alone. With an active time of 3600, a cast at 12:00:00 ends at
                // 13:00:00.
                property->setAvatarTag(value);
                property->setAvatarTagEndDate(addSkillTimeSinceNow());
            }
            break;
        case tq::kSkillCategoryAutoVoice:
            if (property && !passed(property->autoMessageEndDate())) return refuse();
            if (property) {
                property->setAutoMessageEndDate(addSkillTimeSinceNow());
                property->setAutoMessageSkill(value);
            }
            break;
        case tq::kSkillCategoryTitle:
            if (property && !passed(property->userTitleEndDate())) return refuse();
            if (property) {
                property->setUserTitle(value);
                property->setUserTitleEndDate(addSkillTimeSinceNow());
            }
            break;
        default:
            break;
    }
    if (!property) {
        if (block) block(false, skillError(kErrorNoTarget, "no target to cast the skill on"));
        return;
    }

    // The callback holds this pointer, so the skill outlives a caller that drops it before the
    // save finishes. shared_from_this() needs an owning shared_ptr, which the factories provide.
    auto self = shared_from_this();
    property->saveInBackground([self, property, block](bool saved, fnd::MaybeError error) {
        // The caster is charged only after the target's record is saved, so a failure here costs
        // neither a use nor a cool-down.
        if (!saved) {
            if (block) block(false, error);
            return;
        }
        // The saved record is attached first, so the user handed to CDCache carries the new
        // effect.
        TQCustomUser(self->skillUser_).setSkillProperty(property);
        CDCache::registerUser(self->skillUser_);
        // Asked again because the user may have signed out while the save ran. The effect is
        // already stored by then, so this error does not mean the target is unchanged.
        auto caster = TQCustomUser::current();
        if (!caster) {
            if (block) block(false, skillError(kErrorNoCaster, "nobody is signed in"));
            return;
        }
        caster->setSkillCDDate(self->addCDTimeSinceNow());
        caster->setSkillNum(caster->skillNum() - 1);
        // The final answer is that of this second save; a failure leaves the target's effect in
        // place.
        caster->record()->saveInBackground([block](bool casterSaved, fnd::MaybeError casterError) {
            if (block) block(casterSaved, casterError);
        });
    });
}
