#pragma once

#include <cstdint>

namespace fnd::civil {

// Proleptic Gregorian calendar arithmetic on day counts since 1970-01-01 (negative before).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);
int weekday(int64_t days);  // 0 = Sunday
bool isLeapYear(int64_t year);
unsigned daysInMonth(int64_t year, unsigned month);
int64_t floorDiv(int64_t a, int64_t b);

}  // namespace fnd::civil
