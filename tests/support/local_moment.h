// Moments for tests that set the clock, given as local calendar time.
#ifndef FAXGATE_TESTS_SUPPORT_LOCAL_MOMENT_H_
#define FAXGATE_TESTS_SUPPORT_LOCAL_MOMENT_H_

#include <ctime>

#include "dos/clock.h"

namespace faxgate::testing {

// The moment of the given local date and time in the current time zone.
inline std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second = 0) {
  dos::LocalTime l;
  l.year = year;
  l.month = month;
  l.day = day;
  l.hour = hour;
  l.minute = minute;
  l.second = second;
  return dos::FromLocalTime(l);
}

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_SUPPORT_LOCAL_MOMENT_H_
