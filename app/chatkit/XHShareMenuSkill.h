#pragma once

#include <cstdint>
#include <memory>

// What the share menu's skill item shows of the signed-in user's skill: the cool-down left
// and its whole length, in seconds, and the uses left.
class XHShareMenuSkill {
public:
    virtual ~XHShareMenuSkill() = default;
    virtual double skillCDTimeInterval() const = 0;
    virtual double skillCDTimeForLevel() const = 0;
    virtual int64_t skillNum() const = 0;

    // The skill rules of the current user's card.
    static std::shared_ptr<XHShareMenuSkill> currentUserSkill();
};
