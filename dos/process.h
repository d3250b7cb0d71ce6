// Starting a program by its DOS path and waiting for it.
//
// The host file is run directly, never through a shell: every argument
// passes as it is. Any executable works, a native program or a "#!" script.
// The child runs in the caller's working directory and environment and
// inherits the real standard output descriptor, so a redirection of it
// (stdout_redirect.h) reaches the child.
#ifndef FAXGATE_DOS_PROCESS_H_
#define FAXGATE_DOS_PROCESS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// How a started program ended.
enum Termination : int {
  kEndedNormally = 0,
  kEndedByBreak = 1,   // SIGINT, the break key
  kEndedBySignal = 2,  // any other signal
};

struct ProgramResult {
  int exit_status = 0;  // 0..255 as the program gave it; 0 after a signal
  int termination = kEndedNormally;
  // The completion word: termination kind in the high byte, exit status in
  // the low byte (256 = stopped by the break key).
  int completion_word() const { return (termination << 8) | (exit_status & 0xFF); }
};

// Starts the program named by program (a DOS path) with args as argv[1..]
// (argv[0] is program as given) and waits for it. Returns 0 and fills result
// when it ran; -1 with errno set when it cannot be started: ENOENT when the
// file does not exist, EACCES or ENOEXEC when it exists but is no program.
// Standard output and error are flushed first.
int RunProgram(std::string_view program, const std::vector<std::string>& args,
               ProgramResult* result);

// Sets a variable of this program's environment, which every program it
// starts inherits. 0, or -1.
int SetEnvironment(const std::string& name, const std::string& value);

// Test seam: when set, RunProgram calls it instead of starting anything.
using ProgramRunner = std::function<int(std::string_view program,
                                        const std::vector<std::string>& args,
                                        ProgramResult* result)>;
void SetProgramRunnerForTest(ProgramRunner runner);

}  // namespace dos

#endif  // FAXGATE_DOS_PROCESS_H_
