// faxgate-watchdog: runs the restart command when the emulated clock alarm
// comes due; see tools/watchdog_monitor.h.
#include <string>
#include <vector>

#include "tools/watchdog_monitor.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return faxgate::RunWatchdogMonitor(args);
}
