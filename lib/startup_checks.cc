#include "lib/startup_checks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/fileutil.h"

namespace faxgate {

void CheckDriver(std::string_view path) {
  errno = 0;
  if (FileExists(path)) return;
  // The existence test is the only failure here; name it even when the
  // layer left no error number behind.
  if (errno == 0) errno = ENOENT;
  const std::string what(path);
  std::fprintf(stderr, "UTIL     - ERROR: Driver %s: %s\n", what.c_str(),
               dos::LastErrorText().c_str());
  std::exit(kExitMissingDriver);
}

void CheckDiskSpace() {
  if (DiskFreeBytes() >= kMinFreeDiskBytes) return;
  ShowMessagef("Warning! Less than %ld free bytes left on hard disk.",
               static_cast<long>(kMinFreeDiskBytes));
  if (!DebugOn()) std::exit(kExitLowDiskSpace);
}

}  // namespace faxgate
