#include "cfax/board_runner.h"

#include <cstdio>

#include "cfax/board_toolset.h"
#include "dos/keyboard.h"
#include "dos/process.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/watchdog.h"

namespace faxgate::cfax {

int RunBoardProgram(std::string_view program, const std::vector<std::string>& args) {
  // A key typed during the pass must not answer a prompt of the child.
  while (dos::KeyWaiting()) dos::ReadKey();
  RearmWatchdog();
  if (DebugOn()) {
    const std::string name(program);
    Debug("Spawning ");
    Debug("%s ", name.c_str());
    for (const std::string& arg : args) Debug("%s ", arg.c_str());
    Debug("\n");
  }
  dos::ProgramResult result;
  if (dos::RunProgram(program, args, &result) != 0) {
    std::fprintf(stderr, "MAILHUB  - ERROR: %s\n", dos::LastErrorText().c_str());
    std::fflush(stderr);
    return kNotStarted;
  }
  return result.completion_word();
}

}  // namespace faxgate::cfax
