// The start-up checks every gateway program makes before its work: the
// board programs it will start exist, and the disk has room. Each shows its
// own console line and returns; the program's top function ends with the
// result's code as its exit status.
#ifndef FAXGATE_LIB_STARTUP_CHECKS_H_
#define FAXGATE_LIB_STARTUP_CHECKS_H_

#include <cstdint>
#include <string_view>

#include "lib/result.h"

namespace faxgate {

inline constexpr int kExitMissingDriver = 4;
inline constexpr int kExitLowDiskSpace = 255;  // -1 as the program gives it
inline constexpr uint64_t kMinFreeDiskBytes = 1000000;

// The first step of every gateway program: loads the admin setup and arms
// the watchdog with its period. Ok, or the failure the program ends with
// (a damaged admin file, a watchdog that cannot be armed as configured),
// its message shown.
[[nodiscard]] Result ArmWatchdogAtStart();

// Ok when the program file exists; otherwise prints
// "UTIL     - ERROR: Driver <path>: <system error text>" on the standard
// error stream and returns code kExitMissingDriver.
[[nodiscard]] Result CheckDriver(std::string_view path);

// Ok when at least 1,000,000 bytes are free on the current drive;
// otherwise shows the low-space warning and, unless the debug switch is on,
// returns code kExitLowDiskSpace (with the debug switch the run goes on).
[[nodiscard]] Result CheckDiskSpace();

}  // namespace faxgate

#endif  // FAXGATE_LIB_STARTUP_CHECKS_H_
