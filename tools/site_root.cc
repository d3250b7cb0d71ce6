/*
 * Refuses to go on outside a folder that looks like a gateway root.
 */
#include "tools/site_root.h"

#include <cstdio>
#include <string>

#include "dos/fileops.h"

namespace faxgate::tools {

bool CheckGatewayFolders(std::string_view program) {
  if (dos::IsDirectory("SETUP") || dos::IsDirectory("TRANSITLIST")) return true;
  // A string_view need not end in a zero byte, which %s relies on, hence the copy.
  const std::string name(program);
  std::fprintf(stderr,
               "%s: this folder has neither SETUP\\ nor TRANSITLIST\\: run %s in the gateway "
               "root ($FAXGATE_DRIVE_C/KVS)\n",
               name.c_str(), name.c_str());
  return false;
}

}  // namespace faxgate::tools
