/*
 * Turns start-up conditions into Results whose codes can end the program; the three checks share
 * no state of their own here.
 */
#include "lib/startup_checks.h"

#include <string>

#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/watchdog.h"

namespace faxgate {

Result ArmWatchdogAtStart() {
  // Loading comes first because GetWatchdogMinutes answers 40 for an unreadable record, which
  // would hide the fault.
  if (Result loaded = LoadAdminSetup(); !loaded) return loaded;
  Result armed = ArmWatchdog(GetWatchdogMinutes());
  // An arming failure that WatchdogStopsProgram does not count as stopping is dropped, and the run
  // goes on.
  if (WatchdogStopsProgram(armed)) return armed;
  return Result::Ok();
}

Result CheckDriver(std::string_view path) {
  // Cleared so that an older error is not reported as the reason.
  dos::SetLastError(0);
  if (FileExists(path)) return Result::Ok();
  // The existence test is the only failure here; name it even when the
  // layer left no error number behind.
  if (dos::LastError() == 0) dos::SetLastErrorKind(dos::ErrorKind::kNotFound);
  const int error = dos::LastError();
  const std::string what(path);
  ShowErrorLinef("UTIL     - ERROR: Driver %s: %s", what.c_str(), dos::ErrorText(error).c_str());
  return Result::Error(kExitMissingDriver, "board program " + what + " is missing", error);
}

Result CheckDiskSpace() {
  // Exactly 1000000 free bytes pass; 999999 bring the warning.
  if (DiskFreeBytes() >= kMinFreeDiskBytes) return Result::Ok();
  ShowMessagef("Warning! Less than %ld free bytes left on hard disk.",
               static_cast<long>(kMinFreeDiskBytes));
  if (DebugOn()) return Result::Ok();
  return Result::Error(kExitLowDiskSpace, "less than 1000000 bytes free on the disk");
}

}  // namespace faxgate
