/*
 * Adds the card countdown to the values the base class fills in; a null user returns before it,
 * with those fields at their initial values.
 */
#include "app/viewmodel/TQUserViewModel.h"

#include "app/model/TQCustomUser.h"
#include "app/viewmodel/TQCardCountdown.h"

TQUserViewModel TQUserViewModel::initWithUser(const std::shared_ptr<backend::BackendUser>& user, bool special) {
    TQUserViewModel m;
    m.fill(sourceOf(user), special);
    if (!user) return m;
    TQCustomUser u(user);
    m.setGetCardNum(std::to_string(u.freeCardNum()));
    auto countdown = TQCardCountdown::forUser(u);
    m.setFreeCardNum(countdown.freeCardNum);
    m.setCardLimitTime(countdown.cardLimitTime);
    return m;
}
