// The one way the gateway programs start a board's program (or FLIPSET) and
// wait for it. What differs between the boards is given by the hooks: the
// keys typed before, the watchdog, the debug line, where the program's
// output goes, and how its end is reported.
#ifndef FAXGATE_PASS_PROGRAM_RUNNER_H_
#define FAXGATE_PASS_PROGRAM_RUNNER_H_

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace faxgate::pass {

// Error codes of RunChild.
inline constexpr int kProgramMissing = -1;     // checked only with check_exists
inline constexpr int kProgramNotStarted = -2;  // there, but it could not be started

// How the end of a program is reported.
enum class Completion {
  // The completion word: exit code in the low byte, termination kind in the
  // high byte (256 = stopped by the break key).
  kWord,
  // The exit code; a program ended by a signal has not done its work and
  // counts as 255.
  kExitStatus,
};

// Where a started program's standard output goes.
struct OutputCapture {
  // Off: the console, and redirection words pass as ordinary arguments.
  bool enabled = false;
  // /g: the output stays on the console after all (the standard output
  // handle is still saved and named), redirection words pass as arguments.
  bool keep_on_console = false;
  // Without a redirection word the output goes here, emptied first.
  std::string console_file;
  // The saved-handle note under /d instead of /v.
  bool handle_note_under_debug = false;
};

struct RunnerHooks {
  // A key typed during the pass must not answer a prompt of the child.
  bool discard_keys = false;
  // Every started program gets a full watchdog period.
  bool rearm_watchdog = false;
  // "Spawning " and every word followed by a blank, under /d.
  bool show_command_line = false;
  // Look for the program file first; missing_note (when not empty) is the
  // console line then, with the path for %s.
  bool check_exists = false;
  std::string missing_note;
  OutputCapture capture;
  Completion completion = Completion::kWord;
  // Put before the system's error text on the standard error stream when
  // the program cannot be started.
  std::string start_failure_prefix = "MAILHUB  - ERROR: ";
};

// Hooks of a board whose programs' output is captured: the program file
// must be there, the watchdog is re-armed and the exit status counts.
RunnerHooks CapturingHooks(std::string console_file, bool keep_on_console);

// Starts the program (a DOS path) with the arguments as separate words and
// waits for it. With output capture, the first ">>" or ">" word ends the
// argument list and sends the output to the file named by the next word,
// appended or emptied. The value is the program's end as the hooks report
// it; the errors are kProgramMissing and kProgramNotStarted.
ResultOr<int> RunChild(const RunnerHooks& hooks, std::string_view program, std::vector<std::string> args);

// The value of a run, or -1 when the program did not run.
inline int StatusOr(const ResultOr<int>& run, int failed = -1) { return run.ok() ? run.value : failed; }

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_PROGRAM_RUNNER_H_
