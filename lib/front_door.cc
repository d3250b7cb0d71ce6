#include "lib/front_door.h"

#include <cstdio>

#include "dos/platform.h"
#include "lib/console.h"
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

}  // namespace faxgate
