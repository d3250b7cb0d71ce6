// faxgate-watchdog: the monitor of the emulated clock alarm.
//
//   faxgate-watchdog [--state HOSTFILE] [--interval SECONDS] [--once]
//                    [--log HOSTFILE] -- COMMAND [ARGS...]
//
// Polls the alarm state (lib/watchdog_state.h; by default FAXGATE.WDG in the
// root of the current drive) every interval (10 seconds unless given). When
// the alarm comes due it fires once, as the clock's alarm does: the monitor
// clears the alarm and, when the alarm interrupt points at the restart
// entry, runs COMMAND with ARGS (no shell) - a reboot, or a restart of the
// site's batch loop. With the vector elsewhere the alarm fires without
// effect. Every action goes as a time-stamped line to the log file (or the
// standard output). --once polls once and ends.
//
// Exit status: 0; 1 when --once found the state unreadable or damaged or
// could not clear the alarm, or no state file can be named; 2 for bad usage.
#ifndef FAXGATE_TOOLS_WATCHDOG_MONITOR_H_
#define FAXGATE_TOOLS_WATCHDOG_MONITOR_H_

#include <string>
#include <vector>

#include "lib/watchdog_state.h"

namespace faxgate {

struct MonitorOptions {
  std::string state_path;  // host path; empty: the current drive's state file
  int interval = 10;       // seconds between polls
  bool once = false;
  std::string log_path;  // host path; empty: standard output
  std::vector<std::string> command;
};

// Parses the arguments after the program name; false with a message.
bool ParseMonitorArgs(const std::vector<std::string>& args, MonitorOptions* options,
                      std::string* error);

enum class PollResult {
  kIdle,                // no alarm, or not due yet
  kRestarted,           // due with the vector at the restart entry: command run
  kFiredWithoutEffect,  // due with the vector elsewhere
  kStateError,          // the state cannot be read or is damaged
};

class WatchdogMonitor {
 public:
  explicit WatchdogMonitor(MonitorOptions options);

  // One look at the state, acting on a due alarm.
  PollResult Poll();
  // Whether the last Poll met a problem (state unreadable, alarm not cleared).
  bool last_poll_failed() const { return last_poll_failed_; }

  // Host path of the state file; false when none can be named.
  bool StatePath(std::string* path) const;
  // A time-stamped line to the log.
  void Log(const std::string& text);

 private:
  // Logs a problem once until it changes or goes away.
  void Problem(const std::string& text);
  void RunRestartCommand();

  MonitorOptions options_;
  std::string problem_;
  bool last_poll_failed_ = false;
  bool fired_ = false;       // fired_state_ has fired (in case it could not be cleared)
  std::string locked_text_;  // a due state last found locked by another program
  WatchdogState fired_state_;
};

// The whole program; returns its exit status.
int RunWatchdogMonitor(const std::vector<std::string>& args);

}  // namespace faxgate

#endif  // FAXGATE_TOOLS_WATCHDOG_MONITOR_H_
