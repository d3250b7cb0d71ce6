// Starting the board's programs: their console output captured in a file,
// the watchdog re-armed before each, and a program that cannot be started
// ending the run (the pass stops and its top function ends with 3). Also the interpreter runner that recovers the board's
// status from its log, the text search used on log files, and the clean-up
// of a fax job's page files.
#ifndef FAXGATE_GAMMALINK_CHILD_RUNNER_H_
#define FAXGATE_GAMMALINK_CHILD_RUNNER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/stream.h"
#include "pass/program_runner.h"

namespace faxgate::gammalink {

inline constexpr int kExitCannotStart = 3;

// How the runner behaves; the pass and the print-queue tool differ a little.
struct RunnerSettings {
  // /g: the started program's output stays on the console, and redirection
  // words are passed to it as ordinary arguments.
  bool keep_child_output = false;
  // "Can't find program %s" for a missing program file.
  bool report_missing = true;
  // The saved-handle note under /d instead of /v.
  bool handle_note_under_debug = false;
  // Put before the system error text on the standard error stream when a
  // program exists but cannot be started (the run then ends with 3).
  std::string start_failure_prefix = "ERROR: ";
};

// Settings for a run: a start that failed in an earlier one is forgotten.
void SetRunnerSettings(const RunnerSettings& settings);
const RunnerSettings& GetRunnerSettings();

// The runner's hooks for these settings: every start re-arms the watchdog,
// the program file must be there, and the output is captured.
pass::RunnerHooks BoardRunnerHooks(const RunnerSettings& settings);

// Starts a board program by its DOS path with the arguments as separate
// words and waits for it. The first ">>" or ">" word (unless output is kept
// on the console) ends the argument list and sends the program's output to
// the file named by the next word, appended or emptied; without one the
// output goes to CONFILE.LOG, emptied first. Returns the exit status
// (0..255; a program ended by a signal counts as 255), or -1 when the
// program file does not exist. A program that exists but cannot be started
// gives -1 after the system's error text, and from then on nothing is
// started: the pass is to stop and the run to end with kExitCannotStart.
int RunProgram(std::string_view program, std::vector<std::string> args);

// True once a program could not be started.
bool ProgramStartFailed();

// Runs the interpreter on a script, its output to GCLTALK.LOG. 0 when it
// ended with 0, -1 at once when it could not be started; otherwise the board's status from ERRCODE.LOG's
// "Current status:" line, or the interpreter's own status when that line is
// missing or holds no failure code.
int RunGcl(std::string_view script);

// Reads the stream line by line (lines cut at the first carriage return or
// line feed) up to the first line containing key: 0 with the line in *line
// and *position just behind the key in it; -1 at the end of the file.
int SearchFile(dos::Stream& in, std::string_view key, std::string* line, size_t* position);

// Deletes the page files named by a page list (every file of each fax
// number, F003P*.*) and then the list itself. Only files in the gateway
// root's OUTGOING\ are touched: a list, or a line, naming anything else (or
// a wildcard pattern) is named on the console and left alone. 0 when the list was opened, -1 when
// not.
int CleanupJobFiles(std::string_view list_path);

// 0 when name is in names (ignoring case), -1 otherwise.
int IsInList(const std::vector<std::string>& names, std::string_view name);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_CHILD_RUNNER_H_
