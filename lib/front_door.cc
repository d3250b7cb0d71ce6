/*
 * Runs the start-up checks in a fixed order, each able to end the program with its own exit
 * status, and calls the program's work only when all have passed.
 */
#include "lib/front_door.h"

#include <cstdio>

#include "dos/platform.h"
#include "lib/console.h"
#include "lib/site_folders.h"
#include "lib/site_lock.h"
#include "lib/switches.h"

namespace faxgate {

bool ShowHelpIfAsked(int argc, char** argv, std::string_view usage) {
  if (!WantsHelp(argc, argv)) return false;
  std::fwrite(usage.data(), 1, usage.size(), stdout);
  std::fflush(stdout);
  return true;
}

std::optional<int> EnterSite(int argc, char** argv, std::string_view program,
                             std::string_view usage) {
  if (ShowHelpIfAsked(argc, argv, usage)) return 0;
  if (dos::InitPlatform(program) != 0) return kExitNoSite;
  return std::nullopt;
}

int RunGatewayProgram(int argc, char** argv, const GatewayProgram& program) {
  // Tests whether a status is present, not its value: help yields 0, which still ends the run
  // here.
  if (auto end = EnterSite(argc, argv, program.name, program.usage)) return *end;
  if (Result root = CheckGatewayRoot(program.name); !root) return root.ExitStatus();
  // Declared at function level so that it outlives both PrepareSite and the program's work.
  SiteLock lock;
  if (Result locked = lock.Take(program.name); !locked) return locked.ExitStatus();
  PrepareSite(program.name, program.folders, program.setup_files);
  return program.run(argc, argv);
}

}  // namespace faxgate
