#include "cfax/board_runner.h"

#include "cfax/board_toolset.h"
#include "dos/keyboard.h"
#include "lib/spawn.h"
#include "lib/watchdog.h"

namespace faxgate::cfax {

int RunBoardProgram(std::string_view program, const std::vector<std::string>& args) {
  // A key typed during the pass must not answer a prompt of the child.
  while (dos::KeyWaiting()) dos::ReadKey();
  RearmWatchdog();
  static_assert(kNotStarted == -1, "the spawn helper's not-started result");
  return SpawnAndWait(program, args);
}

}  // namespace faxgate::cfax
