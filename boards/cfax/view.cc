#include "boards/cfax/view.h"

#include <string>
#include <vector>

#include "boards/cfax/board_console.h"
#include "boards/cfax/page_set.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/dospath.h"
#include "dos/resolve.h"
#include "lib/strutil.h"

namespace faxgate::boards::cfax {

namespace {

constexpr const char kTag[] = "CFAXVIEW";

// The set a path names: a page file's extension is dropped.
std::string SetOf(const std::string& path, dos::PathParts* parts) {
  dos::SplitPath(path, parts);
  const std::string& ext = parts->ext;
  if (ext.size() > 1 && ext[1] >= '0' && ext[1] <= '9') parts->ext.clear();
  return dos::MergePath(*parts);
}

}  // namespace

int ViewMain(std::span<char* const> args) {
  if (args.empty() || args.size() > 2) {
    Complain(kTag, "usage: CFAXVIEW set [folder]");
    return kViewUsage;
  }
  dos::PathParts parts;
  const std::string set = SetOf(args[0], &parts);
  std::vector<FaxPage> pages;
  Result r = ReadPageSet(set, &pages);
  if (!r.ok()) return Fail(kTag, r, kViewBadSet);
  if (args.size() == 2) {
    parts.drive.clear();
    parts.dir = args[1];
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    dos::PathParts png = parts;
    png.name = FormatText("%s-%zu", parts.name.c_str(), i + 1);
    png.ext = ".PNG";
    const std::string name = dos::MergePath(png);
    std::string host;
    r = dos::ToHostPath(name, &host) ? WritePng(host, pages[i])
                                     : Result::Error(kPagesWriteFailed, name + ": not a path");
    if (!r.ok()) return Fail(kTag, r, kViewNotWritten);
  }
  return kViewOk;
}

}  // namespace faxgate::boards::cfax
