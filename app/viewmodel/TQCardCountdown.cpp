/*
 * Turns a user's free draws and draw date into a count text or a number of seconds, testing free
 * draws first so that one of them rules out a countdown.
 */
#include "app/viewmodel/TQCardCountdown.h"

#include "app/service/YVTimeSystem.h"
#include "platform/foundation/Log.h"

TQCardCountdown TQCardCountdown::forUser(const TQCustomUser& user) {
    TQCardCountdown countdown;
    if (user.freeCardNum() >= 1) {
        countdown.freeCardNum = std::to_string(user.freeCardNum());
        return countdown;
    }
    auto clock = YVTimeSystem::sharedInstance();
    const auto& now = clock->curDateStr();
    if (!now) {
        fnd::Log::line("get current date error!!!!!!! cannot go on");
        return countdown;
    }
    auto drawDate = user.cardDate();
    // Text order equals time order only for fixed-width, year-first dates; a date equal to now
    // leaves the limit at 0.
    if (!drawDate || drawDate->empty() || !(*drawDate > *now)) return countdown;
    auto draw = clock->getDate(*drawDate, YVTimeSystem::kStyleDateTime);
    auto current = clock->getDate(*now, YVTimeSystem::kStyleDateTime);
    if (draw && current) countdown.cardLimitTime = draw->seconds - current->seconds;
    return countdown;
}
