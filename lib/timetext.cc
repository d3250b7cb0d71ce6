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
