#pragma once

#include <optional>
#include <string>

#include "app/model/TQCustomUser.h"

// When the user may draw the next card: a free draw now, or the seconds until the daily draw.
struct TQCardCountdown {
    // The free draws left as decimal text when there is at least one.
    std::optional<std::string> freeCardNum;
    // Seconds until the next draw on the server clock; 0 when a draw is possible now, when
    // the user has no draw date, or while the clock has no server time yet.
    double cardLimitTime = 0;

    static TQCardCountdown forUser(const TQCustomUser& user);
};
