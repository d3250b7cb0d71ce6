#include "pass/own_files.h"

#include <string>

#include "dos/resolve.h"
#include "lib/strutil.h"
#include "pass/admin_notes.h"

namespace faxgate::pass {

bool IsGatewayOwnFile(std::string_view path) {
  // Both paths are taken apart the way the file is opened later: "." and
  // "..", a NUL and dots that end a name ("TRANSITLIST.") are resolved as
  // the host resolves them, so no spelling reaches the file unrecognised.
  const std::string root = CurrentGatewayRoot();
  dos::DosLocation file;
  dos::DosLocation base;
  if (root.empty() || !dos::LocateDosPath(path, &file) || !dos::LocateDosPath(root, &base)) return false;
  const size_t depth = base.components.size();
  // A file inside one of the directories, not the directory itself.
  if (file.drive != base.drive || file.components.size() < depth + 2) return false;
  for (size_t i = 0; i < depth; ++i) {
    if (!EqualsIgnoreCase(file.components[i], base.components[i])) return false;
  }
  for (const char* dir : {"TRANSITLIST", "SETUP", "LOG"}) {
    if (EqualsIgnoreCase(file.components[depth], dir)) return true;
  }
  return false;
}

}  // namespace faxgate::pass
