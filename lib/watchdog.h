// The reboot watchdog: every gateway program arms it at start-up and again
// before every child program, so that the machine restarts one period after
// the gateway stops running.
//
// FAXGATE_WATCHDOG chooses how it is kept:
//   alarm (also when unset or empty)  the emulated clock alarm and alarm
//                                     interrupt vector (lib/watchdog_state.h),
//                                     watched by faxgate-watchdog
//   device, device:PATH               the Linux watchdog device
//                                     (/dev/watchdog by default)
//   off                               nothing is armed
// Any other value, and a watchdog device that cannot be armed for the
// period, make the first ArmWatchdog of a run show a message on the standard
// error stream and return code kWatchdogFailStatus: the program ends with
// it, before any work. A later ArmWatchdog of the same run whose device
// fails shows the message and returns -1 instead; the run goes on.
#ifndef FAXGATE_LIB_WATCHDOG_H_
#define FAXGATE_LIB_WATCHDOG_H_

#include <cstdint>

#include "dos/clock.h"
#include "lib/result.h"
#include "lib/watchdog_state.h"

namespace faxgate {

// Exit status of a program whose watchdog cannot be armed as configured.
constexpr int kWatchdogFailStatus = 78;

// Stores the period (minutes) and re-arms. Code kWatchdogFailStatus: the
// program must end before its work (WatchdogStopsProgram); any other failure
// (a refused alarm, an alarm state that cannot be written) lets it go on.
[[nodiscard]] Result ArmWatchdog(int minutes);
inline bool WatchdogStopsProgram(const Result& armed) {
  return armed.code() == kWatchdogFailStatus;
}

// Moves the alarm to now + period and makes sure it restarts the machine.
// 0 when the alarm was set, non-zero when it was refused (or before
// ArmWatchdog). Callers go on either way, as a clock that refuses the alarm
// leaves the program running without a watchdog.
int RearmWatchdog();

// The clock alarm and interrupt 4Ah as the re-arm sees them.
class AlarmMachine {
 public:
  virtual ~AlarmMachine() = default;
  virtual FarPointer GetAlarmVector() = 0;
  virtual void SetAlarmVector(FarPointer vector) = 0;
  // Interrupt 1Ah function 07h.
  virtual void CancelAlarm() = 0;
  // Interrupt 1Ah function 06h with CH, CL and DH; returns the carry flag.
  virtual bool SetAlarm(uint8_t hours_bcd, uint8_t minutes_bcd, uint8_t seconds_bcd) = 0;
};

// What one program run keeps of the watchdog.
struct WatchdogRun {
  int period = 0;  // minutes
  bool vector_saved = false;
  FarPointer saved_vector = 0;  // interrupt 4Ah before this run took it over
};

// One re-arm against machine at the local time now: puts back the vector
// this run saved, cancels the alarm, sets it to now + period and takes over
// the vector. 0 when the alarm was set, 1 when the clock refused it.
int RearmAlarm(AlarmMachine* machine, WatchdogRun* run, const dos::LocalTime& now);

// Back to the state of a fresh program run (tests).
void ResetWatchdogForTest();
// This run's watchdog state (tests).
const WatchdogRun& WatchdogRunForTest();

}  // namespace faxgate

#endif  // FAXGATE_LIB_WATCHDOG_H_
