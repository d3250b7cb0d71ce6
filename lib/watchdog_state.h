// The emulated PC clock alarm and alarm interrupt vector.
//
// A PC keeps its clock alarm in the CMOS clock and the alarm interrupt's
// vector (interrupt 4Ah) in memory; both outlive the program that set them.
// Here they live in the text file FAXGATE.WDG in the root of the current
// drive, which the gateway programs update and the monitor program
// faxgate-watchdog watches. The file is always replaced as a whole, so a
// reader sees either the old or the new state; a change that reads it first
// holds dos::HostDirectoryLock on its directory. Its lines (CRLF ends, as
// every DOS text file):
//
//   # faxgate clock alarm and alarm interrupt vector
//   alarm 00:30:30            the alarm time of day, or "alarm none"
//   set 1767225600            when it was set (seconds since 1970, GMT),
//                             or "set none" without an alarm
//   vector FFFF:0000          interrupt 4Ah as segment:offset, hexadecimal
//
// Lines starting with "#" and empty lines are ignored when read; every other
// line must be one of the three, each given once. A machine that has no
// state file yet has no alarm and the BIOS's own alarm handler in the vector
// (kBiosAlarmHandler).
//
// The alarm comes due at the first moment after it was set at which the
// clock reaches or passes its time of day: an alarm set to the current
// second fires a day later, and a poll that misses the exact second still
// sees it due. Where summer time begins, a time the clock jumps over comes
// due at the jump; where it ends, an hour the clock shows twice comes due at
// the first showing after the alarm was set.
#ifndef FAXGATE_LIB_WATCHDOG_STATE_H_
#define FAXGATE_LIB_WATCHDOG_STATE_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace faxgate {

// An interrupt vector as segment << 16 | offset.
using FarPointer = uint32_t;

constexpr FarPointer MakeFarPointer(uint16_t segment, uint16_t offset) {
  return (static_cast<FarPointer>(segment) << 16) | offset;
}
constexpr uint16_t FarSegment(FarPointer p) { return static_cast<uint16_t>(p >> 16); }
constexpr uint16_t FarOffset(FarPointer p) { return static_cast<uint16_t>(p & 0xFFFF); }

// The processor's power-on entry: pointing the alarm interrupt here makes
// the alarm restart the machine.
constexpr FarPointer kRestartEntry = MakeFarPointer(0xFFFF, 0x0000);
// The BIOS's dummy interrupt return, the AT BIOS's handler for interrupt 4Ah
// until a program installs one: an alarm that reaches it does nothing.
constexpr FarPointer kBiosAlarmHandler = MakeFarPointer(0xF000, 0xFF53);

// The DOS path of the state file, in the root of the current drive.
inline constexpr const char kWatchdogStatePath[] = "\\FAXGATE.WDG";

struct WatchdogState {
  bool alarm_set = false;
  // The alarm time as the BIOS takes it: two packed BCD digits each (tens
  // in the high four bits), as in CH, CL and DH of interrupt 1Ah function 06h.
  uint8_t alarm_hours = 0;
  uint8_t alarm_minutes = 0;
  uint8_t alarm_seconds = 0;
  std::time_t set_at = 0;  // when the alarm was set
  FarPointer vector = kBiosAlarmHandler;

  bool operator==(const WatchdogState&) const = default;
};

// Two packed BCD digits of 0..99; 0xFF (not BCD) for anything else.
uint8_t EncodeBcd(int value);
// The value of two packed BCD digits; -1 when a digit is not decimal.
[[nodiscard]] int DecodeBcd(uint8_t bcd);

// Interrupt 1Ah function 06h: sets the alarm to hours, minutes and seconds
// in packed BCD, noting `now` as the moment it was set. Returns the carry
// flag: true (refused, nothing changed) when an alarm is already set or the
// time is not a valid time of day.
bool SetClockAlarm(WatchdogState* state, uint8_t hours_bcd, uint8_t minutes_bcd,
                   uint8_t seconds_bcd, std::time_t now);
// Interrupt 1Ah function 07h: cancels the alarm.
void CancelClockAlarm(WatchdogState* state);

// A state file is a few lines; anything much longer is not one.
constexpr size_t kWatchdogStateFileLimit = 4096;

// The file text of a state, with CRLF line ends.
std::string FormatWatchdogState(const WatchdogState& state);
// Reads a state file's text (CRLF or LF line ends); false with a short
// reason in *error when it is not a state file.
[[nodiscard]] bool ParseWatchdogState(std::string_view text, WatchdogState* state, std::string* error);

// "HH:MM:SS" of the alarm time.
std::string AlarmTimeText(const WatchdogState& state);

// The moment the set alarm comes due (local time); false without an alarm
// or when the moment cannot be formed.
[[nodiscard]] bool AlarmDueMoment(const WatchdogState& state, std::time_t* due);
// True when an alarm is set and its due moment is not later than now.
[[nodiscard]] bool AlarmDue(const WatchdogState& state, std::time_t now);

}  // namespace faxgate

#endif  // FAXGATE_LIB_WATCHDOG_STATE_H_
