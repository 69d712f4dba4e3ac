/*
 * Adapts the current user's TQSkill to the interface the share menu reads, forwarding each call so
 * the numbers are as fresh as the skill's own.
 */
#include "app/chatkit/XHShareMenuSkill.h"

#include "app/service/TQSkill.h"

namespace {

class CardSkill : public XHShareMenuSkill {
public:
    explicit CardSkill(std::shared_ptr<TQSkill> skill) : skill_(std::move(skill)) {}
    double skillCDTimeInterval() const override { return skill_->skillCDTimeInterval(); }
    double skillCDTimeForLevel() const override { return skill_->skillCDTimeForLevel(); }
    int64_t skillNum() const override { return skill_->skillNum(); }

private:
    std::shared_ptr<TQSkill> skill_;
};

}  // namespace

std::shared_ptr<XHShareMenuSkill> XHShareMenuSkill::currentUserSkill() {
    auto skill = TQSkill::init();
    // Null without a skill; the menu then shows zero uses and no cool-down.
    return skill ? std::make_shared<CardSkill>(skill) : nullptr;
}
