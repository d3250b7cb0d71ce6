// The start-up checks every gateway program makes before its work: the
// board programs it will start exist, and the disk has room.
#ifndef FAXGATE_LIB_STARTUP_CHECKS_H_
#define FAXGATE_LIB_STARTUP_CHECKS_H_

#include <cstdint>
#include <string_view>

namespace faxgate {

inline constexpr int kExitMissingDriver = 4;
inline constexpr int kExitLowDiskSpace = 255;  // -1 as the program gives it
inline constexpr uint64_t kMinFreeDiskBytes = 1000000;

// Returns when the program file exists; otherwise prints
// "UTIL     - ERROR: Driver <path>: <system error text>" on the standard
// error stream and ends the program with exit status 4.
void CheckDriver(std::string_view path);

// Returns when at least 1,000,000 bytes are free on the current drive;
// otherwise shows the low-space warning and, unless the debug switch is on,
// ends the program with exit status 255.
void CheckDiskSpace();

}  // namespace faxgate

#endif  // FAXGATE_LIB_STARTUP_CHECKS_H_
