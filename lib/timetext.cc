/*
 * Turns local clock readings into text of a fixed layout, using English name tables of its own, so
 * the host's locale has no effect on the names. StandardTimeText converts a time it is given,
 * while FormatNow reads the clock itself and takes the long month name from MonthName.
 */
#include "lib/timetext.h"

#include <cstdio>

#include "dos/clock.h"

namespace faxgate {

namespace {

constexpr const char* kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

}  // namespace

const char* MonthName(int month) {
  if (month < 1 || month > 12) return "";
  return kMonthNames[month - 1];
}

std::string StandardTimeText(std::time_t t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const dos::LocalTime local = dos::ToLocalTime(t);
  const char* day = local.weekday >= 0 && local.weekday < 7 ? kDays[local.weekday] : "???";
  const char* month = local.month >= 1 && local.month <= 12 ? kMonths[local.month - 1] : "???";
  char text[64];
  // The width in %3d also supplies the blank after the month: day 5 gives "Jun  5", day 30 gives
  // "Jun 30".
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", day, month, local.day,
                local.hour, local.minute, local.second, local.year);
  return text;
}

int FormatNow(std::string* out, int style) {
  if (style != kTimeStyleCover) {
    *out = "Unknown time format";
    return 0;
  }
  const dos::LocalTime now = dos::CurrentLocalTime();
  // The two one-blank texts keep the layout the cover pages were drawn for.
  char text[96];
  std::snprintf(text, sizeof text, "%d %s %d    %02d:%02d %s %s", now.day,
                MonthName(now.month), now.year, now.hour, now.minute, " ", " ");
  *out = text;
  return 0;
}

}  // namespace faxgate
