/*
 * Derives the names of a fax's page files from one of them and collects those that exist, in page
 * order.
 */
#include "boards/gammalink/fax_files.h"

#include "dos/dospath.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

constexpr int kMaxPages = 999;

}  // namespace

bool NamesFirstPage(std::string_view path) {
  dos::PathParts parts;
  dos::SplitPath(path, &parts);
  const std::string& name = parts.name;
  return name.size() >= 4 && EqualsIgnoreCase(std::string_view(name).substr(name.size() - 4), "P001");
}

std::string PageFileName(std::string_view path, int page) {
  dos::PathParts parts;
  dos::SplitPath(path, &parts);
  // A base name shorter than three characters is replaced whole: "AB" for page 2 becomes "002",
  // while "A7P001" becomes "A7P002".
  size_t keep = parts.name.size() >= 3 ? parts.name.size() - 3 : 0;
  parts.name = parts.name.substr(0, keep) + FormatText("%03d", page);
  return dos::MergePath(parts);
}

std::vector<std::string> WholeFax(std::string_view path) {
  std::vector<std::string> files{std::string(path)};
  if (!NamesFirstPage(path)) return files;
  for (int page = 2; page <= kMaxPages; ++page) {
    std::string next = PageFileName(path, page);
    // A gap ends the fax: with P001, P002 and P004 present, P004 is left out.
    if (!FileExists(next)) break;
    files.push_back(next);
  }
  return files;
}

}  // namespace faxgate::boards::gamma
