#include "lib/watchdog_state.h"

#include <charconv>
#include <cstdio>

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

bool ValidTimeOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds) {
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
  state->alarm_set = false;
  state->alarm_hours = state->alarm_minutes = state->alarm_seconds = 0;
  state->set_at = 0;
}

std::string AlarmTimeText(const WatchdogState& state) {
  char buf[16];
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
  if (parsed.alarm_set == set_none) {
    *error = parsed.alarm_set ? "an alarm without its set moment" : "a set moment without alarm";
    return false;
  }
  *state = parsed;
  return true;
}

bool AlarmDueMoment(const WatchdogState& state, std::time_t* due) {
  if (!state.alarm_set || !ValidTimeOfDay(state.alarm_hours, state.alarm_minutes,
                                          state.alarm_seconds))
    return false;
  // The alarm time on the day it was set; when that is not after the set
  // moment, the clock reaches it only on the next day.
  dos::LocalTime local = dos::ToLocalTime(state.set_at);
  local.hour = DecodeBcd(state.alarm_hours);
  local.minute = DecodeBcd(state.alarm_minutes);
  local.second = DecodeBcd(state.alarm_seconds);
  std::time_t moment = dos::FromLocalTime(local);
  if (moment == static_cast<std::time_t>(-1)) return false;
  if (moment <= state.set_at) {
    local.day += 1;
    moment = dos::FromLocalTime(local);
    if (moment == static_cast<std::time_t>(-1)) return false;
  }
  *due = moment;
  return true;
}

bool AlarmDue(const WatchdogState& state, std::time_t now) {
  std::time_t due;
  return AlarmDueMoment(state, &due) && now >= due;
}

}  // namespace faxgate
