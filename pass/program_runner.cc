/*
 * Runs a child program to its end, with its standard output swapped for a file when the hooks ask
 * for it. RunChild saves the console handle through CapturedOutput, prepares keys, watchdog and
 * command line, redirects, runs the program and restores the output before it reports anything. A
 * program that did not run yields an error; one that ran yields its completion word or exit
 * status.
 */
#include "pass/program_runner.h"

#include "dos/handle.h"
#include "dos/keyboard.h"
#include "dos/process.h"
#include "dos/stdout_redirect.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"
#include "lib/watchdog.h"

namespace faxgate::pass {

namespace {

// Opens the file that is to become the program's standard output.
int OpenOutputFile(const std::string& name, bool append) {
  unsigned flags = dos::kOpenWrite | dos::kOpenCreate | (append ? dos::kOpenAppend : dos::kOpenTruncate);
  return dos::OpenHandle(name, flags, dos::kDenyNone);
}

// The program's standard output while it runs: a file in place of the
// console, put back by Restore.
class CapturedOutput {
 public:
  explicit CapturedOutput(const OutputCapture& capture) : capture_(capture) {
    if (!capture_.enabled) return;
    saved_ = dos::SaveStdout();
    if (capture_.handle_note_under_debug) {
      Debug("oldstdout handle=%d\n", saved_);
    } else {
      Verbose("oldstdout handle=%d\n", saved_);
    }
  }

  // Takes the redirection words off the arguments and opens the file.
  void Redirect(const std::string& path, std::vector<std::string>* args) {
    if (!capture_.enabled || capture_.keep_on_console) return;
    bool redirected = false;
    for (size_t i = 0; i < args->size() && !redirected; ++i) {
      // Tested before ">", since ">>" begins with that character too and would otherwise empty the
      // file.
      const bool append = MatchPrefix((*args)[i], ">>");
      if (!append && !MatchPrefix((*args)[i], ">")) continue;
      const std::string target = i + 1 < args->size() ? (*args)[i + 1] : std::string();
      Debug(append ? "Redirecting %s >> %s\n" : "Redirecting %s > %s\n", path.c_str(), target.c_str());
      // A redirection word at the very end names no file: nothing is opened, console_file is not
      // used either, and the output stays on the console.
      if (!target.empty()) output_ = OpenOutputFile(target, append);
      // Drops the redirection word and everything behind it: {"A", ">>", "X.TXT", "B"} leaves
      // {"A"} and appends to X.TXT.
      args->resize(i);
      redirected = true;
    }
    if (!redirected) {
      Debug("Redirecting output of %s to %s\n", path.c_str(), capture_.console_file.c_str());
      output_ = OpenOutputFile(capture_.console_file, false);
    }
    // Without a file to write to, the output stays on the console.
    swapped_ = output_ >= 0 && saved_ >= 0 && dos::RedirectStdout(output_) == 0;
  }

  // There is no destructor to do this, so it must be called once the program has ended or failed
  // to start. The handles are set to -1, which makes a second call do nothing.
  void Restore() {
    if (output_ >= 0) dos::CloseHandle(output_);
    if (swapped_) {
      dos::RestoreStdout(saved_);
      Debug("Standard output should be restored now!\n");
    } else if (saved_ >= 0) {
      dos::CloseHandle(saved_);
    }
    output_ = saved_ = -1;
    swapped_ = false;
  }

 private:
  // Held by reference: the hooks must outlive this object.
  const OutputCapture& capture_;
  int saved_ = -1;
  int output_ = -1;
  bool swapped_ = false;
};

void ShowCommandLine(const std::string& path, const std::vector<std::string>& args) {
  if (!DebugOn()) return;
  Debug("Spawning ");
  Debug("%s ", path.c_str());
  for (const std::string& arg : args) Debug("%s ", arg.c_str());
  Debug("\n");
}

}  // namespace

RunnerHooks CapturingHooks(std::string console_file, bool keep_on_console) {
  RunnerHooks hooks;
  hooks.rearm_watchdog = true;
  hooks.check_exists = true;
  hooks.capture.enabled = true;
  hooks.capture.keep_on_console = keep_on_console;
  hooks.capture.console_file = std::move(console_file);
  hooks.completion = Completion::kExitStatus;
  return hooks;
}

ResultOr<int> RunChild(const RunnerHooks& hooks, std::string_view program, std::vector<std::string> args) {
  const std::string path(program);
  ResultOr<int> run;
  // Checked before the output is saved, so this early return has nothing to restore.
  if (hooks.check_exists && !FileExists(path)) {
    if (!hooks.missing_note.empty()) ShowMessagef(hooks.missing_note.c_str(), path.c_str());
    run.result = Result::Error(kProgramMissing, path);
    return run;
  }
  CapturedOutput output(hooks.capture);
  if (hooks.discard_keys) {
    while (dos::KeyWaiting()) dos::ReadKey();
  }
  if (hooks.rearm_watchdog) RearmWatchdog();
  // Shown before Redirect shortens the arguments, so the line still contains the redirection
  // words.
  if (hooks.show_command_line) ShowCommandLine(path, args);
  output.Redirect(path, &args);

  dos::ProgramResult ended;
  const bool started = dos::RunProgram(path, args, &ended) == 0;
  // Read before Restore, whose own system calls could replace the error.
  const int start_error = started ? 0 : dos::LastError();
  output.Restore();

  if (!started) {
    // Said on the error stream, apart from the console lines of the pass.
    ShowErrorLine(hooks.start_failure_prefix + dos::ErrorText(start_error));
    run.result = Result::Error(kProgramNotStarted, path, start_error);
    return run;
  }
  if (hooks.completion == Completion::kWord) {
    run.value = ended.completion_word();
  } else {
    run.value = ended.termination != dos::kEndedNormally ? 255 : ended.exit_status;
  }
  return run;
}

}  // namespace faxgate::pass
