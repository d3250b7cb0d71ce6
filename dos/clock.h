// Date and time: the host's local time (TZ is honoured).
#ifndef FAXGATE_DOS_CLOCK_H_
#define FAXGATE_DOS_CLOCK_H_

#include <ctime>
#include <functional>

namespace dos {

struct LocalTime {
  int year = 1970;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday
};

// Seconds since 1970-01-01 00:00 GMT.
std::time_t Now();

// The local time of a moment, and of now.
LocalTime ToLocalTime(std::time_t t);
LocalTime CurrentLocalTime();

// The moment of a local time (mktime; day overflow is normalised, so day + 1
// is the next day also across a change of daylight saving time).
std::time_t FromLocalTime(const LocalTime& local);

// Test seam: a fake clock, or nullptr for the host's.
void SetClockForTest(std::function<std::time_t()> clock);

}  // namespace dos

#endif  // FAXGATE_DOS_CLOCK_H_
