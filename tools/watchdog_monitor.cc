/*
 * Watches a clock alarm kept in a state file and runs a restart command when it comes due.
 * RunWatchdogMonitor parses the arguments, checks that the state file can be named and calls Poll
 * once or for ever with a sleep between. Each Poll reads the file afresh, clears a due alarm in it
 * and only then runs the command. Between polls the monitor remembers the last problem logged, the
 * state last seen locked and the state last acted on, so that it neither repeats itself nor waits
 * for ever.
 */
#include "tools/watchdog_monitor.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "dos/clock.h"
#include "dos/drives.h"
#include "dos/host_command.h"
#include "dos/host_file.h"
#include "dos/resolve.h"
#include "dos/syserror.h"
#include "lib/switches.h"

namespace faxgate {

namespace {

constexpr const char kUsage[] =
    "usage: faxgate-watchdog [--state HOSTFILE] [--interval SECONDS] [--once] "
    "[--log HOSTFILE] -- COMMAND [ARGS...]\n";
constexpr const char kHelp[] =
    "usage: faxgate-watchdog [--state HOSTFILE] [--interval SECONDS] [--once] "
    "[--log HOSTFILE] -- COMMAND [ARGS...]\n"
    "\n"
    "Watches the emulated clock alarm that the gateway programs arm (with\n"
    "FAXGATE_WATCHDOG=alarm, the default): FAXGATE.WDG in the root of the\n"
    "current drive, or the host file --state names. When the alarm comes due\n"
    "while its vector points at the restart entry, it runs COMMAND (no shell):\n"
    "a reboot, or a restart of the site's batch loop. Actions are logged with\n"
    "their time to --log HOSTFILE or standard output. --interval sets the\n"
    "seconds between looks (10); --once looks once and ends.\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0; 1 when --once found the state unreadable or damaged or\n"
    "could not clear the alarm, or no state file can be named (no --state and\n"
    "no drive); 2 bad usage.\n";
// One day in seconds.
constexpr int kMaxInterval = 86400;

std::string MomentText(std::time_t t) {
  dos::LocalTime l = dos::ToLocalTime(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day, l.hour,
                l.minute, l.second);
  return buf;
}

std::string VectorText(FarPointer vector) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", FarSegment(vector), FarOffset(vector));
  return buf;
}

// For the log only: the command is run from its argument list, not from this text. Arguments that
// are empty or hold blanks or quotes are put in quotes, so {\"run\", \"a b\"} shows as run \"a
// b\".
std::string CommandText(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& arg : command) {
    if (!text.empty()) text += ' ';
    if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos)
      text += '"' + arg + '"';
    else
      text += arg;
  }
  return text;
}

// The whole text must be a number: \"10s\" stops at the s and is refused. \"0\" and \"86401\" are
// refused by the range, though *seconds has been set by then; the caller drops its options in that
// case.
bool ParseInterval(const std::string& text, int* seconds) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *seconds);
  return !text.empty() && ec == std::errc() && ptr == end && *seconds >= 1 &&
         *seconds <= kMaxInterval;
}

}  // namespace

// Options come first; the command starts after \"--\" or at the first argument that does not begin
// with \"-\". All is collected in a local copy, so *options is unchanged when false is returned.
bool ParseMonitorArgs(const std::vector<std::string>& args, MonitorOptions* options,
                      std::string* error) {
  MonitorOptions parsed;
  size_t i = 0;
  // Takes the argument after the option and leaves i on it; the loop's own ++i then steps past it.
  // An empty value counts as missing.
  auto value = [&](const std::string& option, std::string* out) {
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      *error = option + " needs a value";
      return false;
    }
    *out = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Steps over the \"--\" itself, so that the command begins with the next argument. With
      // nothing after it the command is empty and refused below.
      ++i;
      break;
    }
    if (arg == "--state") {
      if (!value(arg, &parsed.state_path)) return false;
    } else if (arg == "--log") {
      if (!value(arg, &parsed.log_path)) return false;
    } else if (arg == "--interval") {
      std::string text;
      if (!value(arg, &text)) return false;
      if (!ParseInterval(text, &parsed.interval)) {
        *error = "--interval needs a number of seconds from 1 to " + std::to_string(kMaxInterval);
        return false;
      }
    } else if (arg == "--once") {
      parsed.once = true;
    } else if (arg.starts_with("-")) {
      *error = "unknown option " + arg;
      return false;
    } else {
      break;  // the command starts here
    }
  }
  parsed.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (parsed.command.empty() || parsed.command[0].empty()) {
    *error = "no restart command given";
    return false;
  }
  *options = std::move(parsed);
  return true;
}

WatchdogMonitor::WatchdogMonitor(MonitorOptions options) : options_(std::move(options)) {}

// A path given with --state is used as it stands and needs no drive; otherwise the DOS path is
// resolved through the current drive.
bool WatchdogMonitor::StatePath(std::string* path) const {
  if (!options_.state_path.empty()) {
    *path = options_.state_path;
    return true;
  }
  if (dos::CurrentDrive() < 0) return false;
  return dos::ToHostPath(kWatchdogStatePath, path);
}

void WatchdogMonitor::Log(const std::string& text) {
  std::string line = MomentText(dos::Now()) + " " + text + "\n";
  if (options_.log_path.empty()) {
    std::fputs(line.c_str(), stdout);
    // Flushed line by line: when output goes to a pipe or file, the line would otherwise sit in
    // the buffer through the sleeps.
    std::fflush(stdout);
  } else if (dos::AppendHostFile(options_.log_path, line) != 0) {
    // The log is lost, the line is not.
    std::fprintf(stderr, "faxgate-watchdog: cannot write to %s: %s\n%s",
                 options_.log_path.c_str(), dos::LastErrorText().c_str(), line.c_str());
  }
}

// Marks the poll as failed every time but logs a text only when it differs from the last one, so a
// lasting fault gives one line and not one a poll. Poll empties problem_ when the file is missing
// or parses again, so the same fault is told anew if it returns.
void WatchdogMonitor::Problem(const std::string& text) {
  last_poll_failed_ = true;
  if (text == problem_) return;
  problem_ = text;
  Log(text);
}

// Waits for the command to end, so no polls take place meanwhile. The outcome goes to the log
// only; Poll returns kRestarted in all three cases.
void WatchdogMonitor::RunRestartCommand() {
  dos::HostCommandResult result;
  if (dos::RunHostCommand(options_.command, &result) != 0) {
    Log("restart command cannot be started: " + dos::LastErrorText());
  } else if (result.signal != 0) {
    Log("restart command was ended by signal " + std::to_string(result.signal));
  } else {
    Log("restart command ended with status " + std::to_string(result.exit_status));
  }
}

// One look at the alarm. The order matters: read, test whether due, lock, read again, clear,
// unlock, then act. last_poll_failed_ is reset here and tells of this poll alone.
PollResult WatchdogMonitor::Poll() {
  last_poll_failed_ = false;
  std::string path;
  if (!StatePath(&path)) {
    Problem("the alarm state file cannot be named: the working directory lies on no drive");
    return PollResult::kStateError;
  }
  std::string text;
  if (dos::ReadHostFile(path, kWatchdogStateFileLimit, &text) != 0) {
    // A missing file is the normal state before the first arming and not a failure, so --once
    // still ends with 0.
    if (dos::LastErrorKind() == dos::ErrorKind::kNotFound) {
      problem_.clear();
      return PollResult::kIdle;  // no program has armed the alarm yet
    }
    Problem("cannot read " + path + ": " + dos::LastErrorText());
    return PollResult::kStateError;
  }
  WatchdogState state;
  std::string why;
  if (!ParseWatchdogState(text, &state, &why)) {
    Problem(path + " is not an alarm state (" + why + ")");
    return PollResult::kStateError;
  }
  problem_.clear();
  if (!AlarmDue(state, dos::Now())) return PollResult::kIdle;

  // A re-arming program holds the lock from its read to its replace of the
  // state: clearing the alarm meanwhile would put back the one it moves.
  // Look again at the next poll. (Where the file system has no locks, the
  // second read below is the only guard.)
  // A re-arm holds it for a moment; one found holding it over two polls of
  // the same due alarm is stuck, and a stuck program is what the alarm is for.
  dos::HostDirectoryLock lock;
  if (lock.Lock(path, false) != 0 && dos::LastErrorKind() == dos::ErrorKind::kWouldBlock) {
    // The file's text identifies the alarm. At the first refusal it is noted and the poll ends; if
    // the next refusal finds the same text, the monitor goes on without the lock. A different text
    // starts the wait over.
    if (locked_text_ != text) {
      locked_text_ = text;
      return PollResult::kIdle;
    }
    Log("the alarm state stays locked by another program: acting without the lock");
  }
  locked_text_.clear();
  // A program that re-armed since the read has moved the alarm: look again
  // at the next poll rather than clear the new one.
  std::string again;
  // The whole text is compared, so any change to the file puts the decision off, and so does a
  // failed second read.
  if (dos::ReadHostFile(path, kWatchdogStateFileLimit, &again) != 0 || again != text)
    return PollResult::kIdle;

  // The alarm fires once: the clock clears it as it fires.
  WatchdogState cleared = state;
  // Done on a copy: the state as read is still needed for fired_state_, the log line and the
  // vector test.
  CancelClockAlarm(&cleared);
  bool cleared_ok = dos::ReplaceHostFile(path, FormatWatchdogState(cleared)) == 0;
  // Taken before Unlock, so that the text is that of the failed replace.
  std::string clear_error = cleared_ok ? "" : dos::LastErrorText();
  lock.Unlock();  // before the command: it may take long, or never return
  if (!cleared_ok) {
    // Set before the early return below, so that a poll which again fails to clear the alarm
    // counts as failed even when it logs nothing.
    last_poll_failed_ = true;
    // It stays due; act on it (and tell of it) only once.
    if (fired_ && fired_state_ == state) return PollResult::kIdle;
    Log("cannot clear the alarm in " + path + ": " + clear_error);
  }
  // Set whether or not the alarm was cleared. If the file cannot be written, the next poll finds
  // the same state due and stops at the test above; without this the command would run at every
  // poll. A state that differs from this one is acted on again.
  fired_ = true;
  fired_state_ = state;

  std::string alarm = "alarm " + AlarmTimeText(state) + " (set " + MomentText(state.set_at) +
                      ") is due and the vector points at " + VectorText(state.vector);
  // The alarm has been used up by now in either case; the vector only decides whether the command
  // runs.
  if (state.vector != kRestartEntry) {
    Log(alarm + ": the alarm fires without effect");
    return PollResult::kFiredWithoutEffect;
  }
  Log(alarm + ": running the restart command " + CommandText(options_.command));
  RunRestartCommand();
  return PollResult::kRestarted;
}

int RunWatchdogMonitor(const std::vector<std::string>& args) {
  // Before the command is looked for: "/?" is a question, not a command.
  for (const std::string& arg : args) {
    // What follows \"--\" belongs to the command, so in \"-- reboot --help\" the help switch is
    // left to reboot.
    if (arg == "--") break;
    if (IsHelpArgument(arg)) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  MonitorOptions options;
  std::string error;
  if (!ParseMonitorArgs(args, &options, &error)) {
    std::fprintf(stderr, "faxgate-watchdog: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // Comes before StatePath, which asks for the current drive when no --state is given.
  dos::LoadDriveTable();
  WatchdogMonitor monitor(options);
  std::string path;
  // Checked once here to end with a message about the setup, rather than loop over a file that has
  // no name. Poll works the path out again each time.
  if (!monitor.StatePath(&path)) {
    std::fprintf(stderr,
                 "faxgate-watchdog: %s, so there is no %s to watch; give --state HOSTFILE, "
                 "or set FAXGATE_DRIVE_C to the site's drive C: and run in it\n",
                 dos::AnyDriveConfigured() ? "the working directory lies on no configured drive"
                                           : "no drive is set",
                 kWatchdogStatePath);
    return 1;
  }
  if (options.once) {
    monitor.Poll();
    // Tells only of the state file: a restart command that fails still gives 0.
    return monitor.last_poll_failed() ? 1 : 0;
  }
  monitor.Log("watching " + path + " every " + std::to_string(options.interval) + " seconds");
  // Ends only when the process is stopped; a failed poll is logged and tried again. The sleep
  // begins after the poll, so a long restart command adds its time to the interval.
  for (;;) {
    monitor.Poll();
    std::this_thread::sleep_for(std::chrono::seconds(options.interval));
  }
}

}  // namespace faxgate
