/*
 * Decides whether a path belongs to the gateway's job files or the board's pages by comparing its
 * resolved components, not its raw text. Both path checks share one lookup, which refuses an empty
 * path, one that does not resolve and one on another drive.
 */
#include "gammalink/board_paths.h"

#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/resolve.h"
#include "lib/strutil.h"

namespace faxgate::gammalink {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The path's location, when it lies on the current drive.
bool LocateOnCurrentDrive(std::string_view path, dos::DosLocation* where) {
  if (path.empty() || !dos::LocateDosPath(path, where)) return false;
  return where->drive == dos::CurrentDrive();
}

}  // namespace

bool InGatewayOutgoing(std::string_view path) {
  dos::DosLocation file;
  dos::DosLocation outgoing;
  if (!LocateOnCurrentDrive(path, &file) || !LocateOnCurrentDrive("OUTGOING", &outgoing)) {
    return false;
  }
  // Exactly one component more than OUTGOING: the directory itself and files in its subdirectories
  // fail here.
  if (file.components.size() != outgoing.components.size() + 1) return false;
  for (size_t i = 0; i < outgoing.components.size(); ++i) {
    if (!EqualsIgnoreCase(file.components[i], outgoing.components[i])) return false;
  }
  return true;
}

bool IsBoardPageName(std::string_view name) {
  // The fixed indexes below rely on this length: A007P001 and .TIF make 8 + 4 = 12.
  if (name.size() != 12) return false;
  if (!IsLetter(name[0])) return false;
  for (size_t i : {1, 2, 3, 5, 6, 7}) {
    if (!IsDigit(name[i])) return false;
  }
  return ToUpperAscii(name[4]) == 'P' && EqualsIgnoreCase(name.substr(8), ".TIF");
}

bool IsBoardPageFile(std::string_view path) {
  dos::DosLocation file;
  if (!LocateOnCurrentDrive(path, &file)) return false;
  if (file.components.size() < 2 || !EqualsIgnoreCase(file.components.front(), "GAMMA")) {
    return false;
  }
  return IsBoardPageName(file.components.back());
}

}  // namespace faxgate::gammalink
