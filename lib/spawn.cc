/*
 * Runs one child program to its end and folds the outcome into a single int, tracing the words
 * first when debugging is on.
 */
#include "lib/spawn.h"

#include <cstdio>

#include "dos/process.h"
#include "dos/syserror.h"
#include "lib/console.h"

namespace faxgate {

int SpawnAndWait(std::string_view program, const std::vector<std::string>& args) {
  if (DebugOn()) {
    const std::string name(program);
    Debug("Spawning ");
    Debug("%s ", name.c_str());
    // Words are shown unquoted, so an argument holding a blank looks like two.
    for (const std::string& arg : args) Debug("%s ", arg.c_str());
    Debug("\n");
  }
  dos::ProgramResult result;
  if (dos::RunProgram(program, args, &result) != 0) {
    std::fprintf(stderr, "MAILHUB  - ERROR: %s\n", dos::LastErrorText().c_str());
    std::fflush(stderr);
    return -1;
  }
  return result.completion_word();
}

}  // namespace faxgate
