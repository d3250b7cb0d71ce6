/*
 * Wraps the shared child runner with fixed hooks, folding its result and a failed start into one
 * int.
 */
#include "cfax/board_runner.h"

#include "cfax/board_toolset.h"
#include "pass/program_runner.h"

namespace faxgate::cfax {

int RunBoardProgram(std::string_view program, const std::vector<std::string>& args) {
  pass::RunnerHooks hooks;
  hooks.discard_keys = true;
  hooks.rearm_watchdog = true;
  hooks.show_command_line = true;
  // The header promises callers -1, so changing the constant alone stops the build.
  static_assert(kNotStarted == -1, "the runner's value for a program that did not run");
  return pass::StatusOr(pass::RunChild(hooks, program, args), kNotStarted);
}

}  // namespace faxgate::cfax
