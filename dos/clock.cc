#include "dos/clock.h"

#include <time.h>

#include <utility>

namespace dos {

namespace {

std::function<std::time_t()>& FakeClock() {
  static std::function<std::time_t()> clock;
  return clock;
}

}  // namespace

std::time_t Now() {
  const auto& fake = FakeClock();
  if (fake) return fake();
  return std::time(nullptr);
}

LocalTime ToLocalTime(std::time_t t) {
  // localtime_r need not look at TZ again; a program (or a test) that changes
  // it expects the new zone.
  tzset();
  struct tm tm = {};
  LocalTime local;
  if (!localtime_r(&t, &tm)) return local;
  local.year = tm.tm_year + 1900;
  local.month = tm.tm_mon + 1;
  local.day = tm.tm_mday;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  local.weekday = tm.tm_wday;
  return local;
}

LocalTime CurrentLocalTime() { return ToLocalTime(Now()); }

std::time_t FromLocalTime(const LocalTime& local) {
  tzset();
  struct tm tm = {};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // let the zone's rules decide, also after normalising
  return mktime(&tm);
}

void SetClockForTest(std::function<std::time_t()> clock) { FakeClock() = std::move(clock); }

}  // namespace dos
