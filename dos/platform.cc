/*
 * Loads the drive table before checking the working directory, and counts usable processors.
 */
#include "dos/platform.h"

#include <sched.h>
#include <unistd.h>

#include "dos/drives.h"

namespace dos {

int InitPlatform(std::string_view program) {
  LoadDriveTable();
  return CheckWorkingDirectory(program);
}

int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  // Reached when the affinity call fails, as with more CPUs than cpu_set_t holds.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace dos
