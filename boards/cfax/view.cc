/*
 * Turns the set and folder arguments into host paths and has tools::WritePictures draw the pages.
 * Both paths must map to the host before anything is drawn.
 */
#include "boards/cfax/view.h"

#include <string>
#include <vector>

#include "boards/cfax/board_console.h"
#include "dos/dospath.h"
#include "dos/resolve.h"
#include "tools/view_tool.h"

namespace faxgate::boards::cfax {

namespace {

constexpr const char kTag[] = "CFAXVIEW";

bool HostOf(const std::string& path, std::string* host) {
  if (dos::ToHostPath(path, host)) return true;
  Complain(kTag, path + ": not a path of this site");
  return false;
}

}  // namespace

int ViewMain(std::span<char* const> args) {
  if (args.empty() || args.size() > 2) {
    Complain(kTag, "usage: CFAXVIEW set [folder]");
    return kViewUsage;
  }
  // A page file stands for its set.
  dos::PathParts parts;
  dos::SplitPath(args[0], &parts);
  // The extension keeps its dot, so index 1 is its first character: FAX.001 has the digit 0 there
  // and becomes the set FAX, while FAX.PCX keeps its extension.
  if (parts.ext.size() > 1 && parts.ext[1] >= '0' && parts.ext[1] <= '9') parts.ext.clear();
  const std::string set = dos::MergePath(parts);
  const std::string folder = args.size() == 2 ? std::string(args[1]) : parts.drive + parts.dir;
  std::string host_set;
  std::string host_folder;
  // A set named without drive or folder leaves folder empty, and "." then stands for the working
  // directory.
  if (!HostOf(set, &host_set) || !HostOf(folder.empty() ? "." : folder, &host_folder)) {
    return kViewFailed;
  }
  std::vector<std::string> written;
  Result r = tools::WritePictures(host_set, host_folder, &written);
  if (!r.ok()) return Fail(kTag, r, kViewFailed);
  return kViewOk;
}

}  // namespace faxgate::boards::cfax
