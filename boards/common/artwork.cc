/*
 * Compares located paths component by component, ignoring case, and refuses a path that cannot be
 * located.
 */
#include "boards/common/artwork.h"

#include "dos/resolve.h"
#include "lib/strutil.h"

namespace faxgate::boards {

bool IsGatewayArtwork(std::string_view path, std::string_view gateway_root) {
  dos::DosLocation file;
  dos::DosLocation root;
  if (!dos::LocateDosPath(path, &file) || !dos::LocateDosPath(gateway_root, &root)) return false;
  // A file needs at least one component more than the root, which also keeps the index used for
  // folder below in range.
  if (file.drive != root.drive || file.components.size() <= root.components.size()) return false;
  for (size_t i = 0; i < root.components.size(); ++i) {
    if (!EqualsIgnoreCase(file.components[i], root.components[i])) return false;
  }
  // With the root \FAX, \FAX\LOGO.PCX has two components against one and lies directly in it.
  if (file.components.size() == root.components.size() + 1) return true;
  const std::string& folder = file.components[root.components.size()];
  for (const char* faxes : {"INCOMING", "OUTTRAY", "OUTGOING"}) {
    if (EqualsIgnoreCase(folder, faxes)) return false;
  }
  return true;
}

}  // namespace faxgate::boards
