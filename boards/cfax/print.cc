/*
 * Runs one print job in strict stages: match the names, read all the pages into one vector, read
 * the board settings, then hand everything to PrintPages. Each stage has its own exit status and
 * the first failure ends the job, so a bad page means that nothing is printed rather than part of
 * the fax.
 */
#include "boards/cfax/print.h"

#include <algorithm>
#include <string>
#include <vector>

#include "boards/cfax/board_console.h"
#include "boards/cfax/site_root.h"
#include "boards/common/print_pages.h"
#include "boards/line/board_settings.h"
#include "boards/pages/documents.h"
#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/resolve.h"

namespace faxgate::boards::cfax {

namespace {

constexpr const char kTag[] = "SHEETOUT";
// Where a PDF waits for the print command.
constexpr const char kSpoolFile[] = "\\CFAX\\PRINT~.PDF";

bool IsPageNumber(std::string_view ext) {
  return ext.size() == 4 &&
         std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The matching page files as DOS paths, by page number.
std::vector<std::string> MatchingPages(const std::string& pattern) {
  dos::PathParts where;
  dos::SplitPath(pattern, &where);
  std::vector<dos::FoundFile> found;
  dos::FindFiles(pattern, dos::kAttrNormal, &found);
  std::vector<std::string> names;
  for (const dos::FoundFile& f : found) {
    dos::PathParts parts;
    dos::SplitPath(f.name, &parts);
    if (IsPageNumber(parts.ext)) names.push_back(f.name);
  }
  // Sorting as text gives page order because the numbers all have three digits and one fax shares
  // one base name: 12.002 comes before 12.010.
  std::sort(names.begin(), names.end());
  // The search yields names without their directory, so the pattern's drive and directory are put
  // back in front.
  for (std::string& name : names) name = where.drive + where.dir + name;
  return names;
}

Result ReadPages(const std::vector<std::string>& names, std::vector<FaxPage>* pages) {
  const TextLayout unused;
  for (const std::string& name : names) {
    std::string host;
    if (!dos::ToHostPath(name, &host)) return Result::Error(kPagesNoFile, name + ": no such file");
    Result r = ReadDocument(host, DocumentKind::kCfaxPage, unused, pages);
    if (!r.ok()) return r;
  }
  return Result::Ok();
}

}  // namespace

int PrintMain(std::span<char* const> args) {
  if (args.size() != 1) {
    Complain(kTag, "usage: SHEETOUT pages-wildcard");
    return kPrintUsage;
  }
  const std::string pattern = args[0];
  const std::vector<std::string> names = MatchingPages(pattern);
  if (names.empty()) {
    Complain(kTag, pattern + ": no page files");
    return kPrintNoPages;
  }
  std::vector<FaxPage> pages;
  Result r = ReadPages(names, &pages);
  if (!r.ok()) return Fail(kTag, r, kPrintBadPage);
  BoardSettings settings;
  r = ReadBoardSettings(SiteRoot(), &settings);
  if (!r.ok()) return Fail(kTag, r, kPrintSettings);
  dos::PathParts first;
  // The first page's base name names the job: 12.001 gives 12.
  dos::SplitPath(names.front(), &first);
  r = PrintPages(settings.print_command, first.name, pages, kSpoolFile);
  // This code must be tested before the general failure, which would otherwise report an unwritten
  // PDF as a failed print command.
  if (r.code() == boards::kPrintPdfFailed) return Fail(kTag, r, kPrintNotWritten);
  if (!r.ok()) return Fail(kTag, r, kPrintCommandFailed);
  return kPrintOk;
}

}  // namespace faxgate::boards::cfax
