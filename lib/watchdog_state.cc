/*
 * Keeps the emulated alarm as a plain value, turns it into file text and back, and works out when
 * it comes due. Nothing here opens a file or asks for the current time: callers pass in the text,
 * the state and the moment. SetClockAlarm and CancelClockAlarm change the alarm but leave the
 * vector alone. AlarmDue rests on AlarmDueMoment, which turns a bare time of day into a real
 * moment by trying local days, starting with the one on which the alarm was set.
 */
#include "lib/watchdog_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dos/clock.h"

namespace faxgate {

namespace {

constexpr const char kHeaderLine[] = "# faxgate clock alarm and alarm interrupt vector";

bool ParseDecimal(std::string_view text, long long* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// from_chars takes no 0x prefix and, for an unsigned value, no minus sign, so four characters read
// to the end are four hex digits and fit 16 bits.
bool ParseHex16(std::string_view text, uint16_t* value) {
  if (text.size() != 4) return false;
  const char* end = text.data() + text.size();
  unsigned v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), end, v, 16);
  if (ec != std::errc() || ptr != end) return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

// Two decimal digits of at most max.
bool ParseTwoDigits(std::string_view text, int max, int* value) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
    return false;
  *value = (text[0] - '0') * 10 + (text[1] - '0');
  return *value <= max;
}

bool ParseAlarmTime(std::string_view text, WatchdogState* state) {
  int h, m, s;
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!ParseTwoDigits(text.substr(0, 2), 23, &h) || !ParseTwoDigits(text.substr(3, 2), 59, &m) ||
      !ParseTwoDigits(text.substr(6, 2), 59, &s))
    return false;
  // Reached only when all three parts are good, so a bad text leaves state untouched; "07:30:05"
  // gives 0x07, 0x30 and 0x05.
  state->alarm_hours = EncodeBcd(h);
  state->alarm_minutes = EncodeBcd(m);
  state->alarm_seconds = EncodeBcd(s);
  return true;
}

bool ParseVector(std::string_view text, FarPointer* vector) {
  uint16_t segment, offset;
  if (text.size() != 9 || text[4] != ':') return false;
  if (!ParseHex16(text.substr(0, 4), &segment) || !ParseHex16(text.substr(5, 4), &offset))
    return false;
  *vector = MakeFarPointer(segment, offset);
  return true;
}

constexpr long long kSecondsPerDay = 86400;

// The local clock's reading at t as seconds, counted as if the clock ran on
// GMT, so that readings compare and days step without the zone's rules.
long long Reading(std::time_t t) {
  // In a zone one hour ahead of GMT, t = 0 shows 01:00:00 on 1 January 1970 and reads as 3600, so
  // ZoneOffset(0) is 3600.
  dos::LocalTime l = dos::ToLocalTime(t);
  std::chrono::sys_days date = std::chrono::year(l.year) /
                               std::chrono::month(static_cast<unsigned>(l.month)) /
                               std::chrono::day(static_cast<unsigned>(l.day));
  return date.time_since_epoch().count() * kSecondsPerDay + l.hour * 3600LL + l.minute * 60LL +
         l.second;
}

// How far the local clock is ahead of GMT at t.
long long ZoneOffset(std::time_t t) { return Reading(t) - static_cast<long long>(t); }

bool ValidTimeOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  // DecodeBcd gives -1 for a digit above 9, which the lower bounds catch: hours of 0x1A are
  // refused.
  int h = DecodeBcd(hours), m = DecodeBcd(minutes), s = DecodeBcd(seconds);
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}

}  // namespace

uint8_t EncodeBcd(int value) {
  if (value < 0 || value > 99) return 0xFF;
  return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

int DecodeBcd(uint8_t bcd) {
  int tens = bcd >> 4, units = bcd & 0x0F;
  if (tens > 9 || units > 9) return -1;
  return tens * 10 + units;
}

bool SetClockAlarm(WatchdogState* state, uint8_t hours_bcd, uint8_t minutes_bcd,
                   uint8_t seconds_bcd, std::time_t now) {
  // A set alarm is not moved, not even to the same time: the caller has to cancel it first. Both
  // refusals come before the first write, which keeps a refused state unchanged.
  if (state->alarm_set) return true;
  if (!ValidTimeOfDay(hours_bcd, minutes_bcd, seconds_bcd)) return true;
  state->alarm_set = true;
  state->alarm_hours = hours_bcd;
  state->alarm_minutes = minutes_bcd;
  state->alarm_seconds = seconds_bcd;
  state->set_at = now;
  return false;
}

void CancelClockAlarm(WatchdogState* state) {
  // Clearing the times as well makes the state compare equal to one that never had an alarm, given
  // the same vector.
  state->alarm_set = false;
  state->alarm_hours = state->alarm_minutes = state->alarm_seconds = 0;
  state->set_at = 0;
}

std::string AlarmTimeText(const WatchdogState& state) {
  char buf[16];
  // A byte that is not BCD decodes to -1 and shows as 255; the mask holds each part to three
  // digits, so the text fits buf.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", DecodeBcd(state.alarm_hours) & 0xFF,
                DecodeBcd(state.alarm_minutes) & 0xFF, DecodeBcd(state.alarm_seconds) & 0xFF);
  return buf;
}

std::string FormatWatchdogState(const WatchdogState& state) {
  std::string text = kHeaderLine;
  text += "\r\n";
  if (state.alarm_set) {
    text += "alarm " + AlarmTimeText(state) + "\r\n";
    text += "set " + std::to_string(static_cast<long long>(state.set_at)) + "\r\n";
  } else {
    text += "alarm none\r\nset none\r\n";
  }
  char vector[32];
  std::snprintf(vector, sizeof vector, "vector %04X:%04X\r\n", FarSegment(state.vector),
                FarOffset(state.vector));
  text += vector;
  return text;
}

bool ParseWatchdogState(std::string_view text, WatchdogState* state, std::string* error) {
  // Filled apart from *state, so that a failure on a later line leaves the caller's state as it
  // was.
  WatchdogState parsed;
  bool seen_alarm = false, seen_set = false, seen_vector = false;
  bool set_none = false;
  int line_number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(line_number) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line feed the last line takes all that is left; npos + 1 would wrap to 0 and read
    // the same text for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;

    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return fail("no value");
    std::string_view key = line.substr(0, blank);
    std::string_view value = line.substr(blank + 1);
    if (key == "alarm") {
      if (seen_alarm) return fail("alarm given twice");
      seen_alarm = true;
      if (value == "none") {
        parsed.alarm_set = false;
      } else if (ParseAlarmTime(value, &parsed)) {
        parsed.alarm_set = true;
      } else {
        return fail("alarm is not HH:MM:SS or none");
      }
    } else if (key == "set") {
      if (seen_set) return fail("set given twice");
      seen_set = true;
      long long seconds;
      if (value == "none") {
        set_none = true;
      } else if (ParseDecimal(value, &seconds) && seconds >= 0) {
        parsed.set_at = static_cast<std::time_t>(seconds);
      } else {
        return fail("set is not a number of seconds or none");
      }
    } else if (key == "vector") {
      if (seen_vector) return fail("vector given twice");
      seen_vector = true;
      if (!ParseVector(value, &parsed.vector)) return fail("vector is not SSSS:OOOO");
    } else {
      return fail("unknown line");
    }
  }
  if (!seen_alarm || !seen_set || !seen_vector) {
    *error = "alarm, set and vector lines are all needed";
    return false;
  }
  // Both mismatches make the two flags equal: true and true is an alarm time with "set none",
  // false and false is "alarm none" with a number.
  if (parsed.alarm_set == set_none) {
    *error = parsed.alarm_set ? "an alarm without its set moment" : "a set moment without alarm";
    return false;
  }
  *state = parsed;
  return true;
}

// Takes the first local day that gives a moment after set_at. An alarm for 00:30:30 set at
// 23:59:30 finds its own day's 00:30:30 already past and comes due 31 minutes later, on the next
// day.
bool AlarmDueMoment(const WatchdogState& state, std::time_t* due) {
  if (!state.alarm_set || !ValidTimeOfDay(state.alarm_hours, state.alarm_minutes,
                                          state.alarm_seconds))
    return false;
  // A clock that cannot be read at the set moment gives no day to start from.
  if (std::llabs(ZoneOffset(state.set_at)) > kSecondsPerDay) return false;
  long long alarm = DecodeBcd(state.alarm_hours) * 3600LL + DecodeBcd(state.alarm_minutes) * 60LL +
                    DecodeBcd(state.alarm_seconds);
  long long set_reading = Reading(state.set_at);
  // Division rounds towards zero, so a negative remainder needs one day less: a reading of -1 lies
  // in day -1, not day 0.
  long long set_day = set_reading / kSecondsPerDay - (set_reading % kSecondsPerDay < 0 ? 1 : 0);
  // The alarm time on the day it was set, else on the next day (or the one
  // after, should a change of the zone's offset push it further).
  for (long long day = set_day; day <= set_day + 2; ++day) {
    long long target = day * kSecondsPerDay + alarm;
    // The offsets in force a day either side; a zone changes its offset at
    // most once in between.
    long long offsets[] = {ZoneOffset(target - kSecondsPerDay),
                           ZoneOffset(target + kSecondsPerDay)};
    bool found = false;
    std::time_t first = 0;
    auto consider = [&](std::time_t t) {
      if (t > state.set_at && (!found || t < first)) {
        first = t;
        found = true;
      }
    };
    // The moments at which the clock shows the time: two where the clock
    // is put back and shows an hour twice.
    bool shown = false;
    for (long long offset : offsets) {
      std::time_t t = static_cast<std::time_t>(target - offset);
      // Reading the clock back proves that the offset was in force at t. If the zone goes from
      // +7200 to +3600 and 02:30 shows twice, both offsets pass, 3600 seconds apart; away from a
      // change they give the same t.
      if (Reading(t) == target) {
        shown = true;
        consider(t);
      }
    }
    // None where the clock is put forward over the time: it passes the time
    // at the moment it jumps.
    if (!shown) {
      // Example: at 01:00 GMT the offset goes from +3600 to +7200, and 02:30 is skipped. lo is
      // 00:30 GMT, showing 01:30, and hi is 01:30 GMT, showing 03:30, so the jump lies between
      // them.
      std::time_t lo = static_cast<std::time_t>(target - std::max(offsets[0], offsets[1]));
      std::time_t hi = static_cast<std::time_t>(target - std::min(offsets[0], offsets[1]));
      if (Reading(lo) < target && Reading(hi) >= target) {
        // lo stays before the target and hi at or past it; when they are one second apart, hi is
        // the jump itself, 01:00 GMT in the example.
        while (hi - lo > 1) {
          std::time_t mid = lo + (hi - lo) / 2;
          if (Reading(mid) >= target)
            hi = mid;
          else
            lo = mid;
        }
        consider(hi);
      }
    }
    if (found) {
      *due = first;
      return true;
    }
  }
  return false;
}

bool AlarmDue(const WatchdogState& state, std::time_t now) {
  std::time_t due;
  // due has no value until AlarmDueMoment succeeds, so the order of the two tests matters.
  return AlarmDueMoment(state, &due) && now >= due;
}

}  // namespace faxgate
