#include "boards/cfax/print.h"

#include <algorithm>
#include <string>
#include <vector>

#include "boards/cfax/board_console.h"
#include "boards/cfax/page_set.h"
#include "boards/cfax/site_root.h"
#include "boards/line/board_settings.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/host_command.h"
#include "dos/resolve.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::cfax {

namespace {

constexpr const char kTag[] = "SHEETOUT";
// Where a PDF waits for the print command.
constexpr const char kSpoolFile[] = "\\CFAX\\PRINT~.PDF";

bool IsPageNumber(std::string_view ext) {
  return ext.size() == 4 && std::all_of(ext.begin() + 1, ext.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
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
  std::sort(names.begin(), names.end());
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

// A name in PRINTED\ that no earlier print has taken.
std::string FreePrintedName(const std::string& base) {
  std::string name = FormatText("%s\\%s.PDF", kPrintedFolder, base.c_str());
  for (int k = 1; FileExists(name); ++k) {
    name = FormatText("%s\\%s~%d.PDF", kPrintedFolder, base.c_str(), k);
  }
  return name;
}

Result WritePdfAt(const std::string& dos_path, const std::vector<FaxPage>& pages,
                  std::string* host) {
  if (!dos::ToHostPath(dos_path, host)) {
    return Result::Error(kPagesWriteFailed, dos_path + ": not a path of this site");
  }
  return WritePdf(*host, pages);
}

int HandToPrinter(const std::vector<std::string>& command, const std::vector<FaxPage>& pages) {
  std::string host;
  Result r = WritePdfAt(kSpoolFile, pages, &host);
  if (!r.ok()) return Fail(kTag, r, kPrintNotWritten);
  std::vector<std::string> argv = command;
  argv.push_back(host);
  dos::HostCommandResult ran;
  int started = dos::RunHostCommand(argv, &ran);
  dos::DeleteFile(kSpoolFile);
  if (started != 0) {
    Complain(kTag, command.front() + ": cannot be started");
    return kPrintCommandFailed;
  }
  if (ran.signal != 0 || ran.exit_status != 0) {
    Complain(kTag, FormatText("%s: ended with status %d", command.front().c_str(),
                              ran.signal != 0 ? 128 + ran.signal : ran.exit_status));
    return kPrintCommandFailed;
  }
  return kPrintOk;
}

int KeepInPrinted(const std::string& first_page, const std::vector<FaxPage>& pages) {
  dos::PathParts parts;
  dos::SplitPath(first_page, &parts);
  if (!dos::IsDirectory(kPrintedFolder)) dos::MakeDirectory(kPrintedFolder);
  std::string host;
  Result r = WritePdfAt(FreePrintedName(parts.name), pages, &host);
  if (!r.ok()) return Fail(kTag, r, kPrintNotWritten);
  return kPrintOk;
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
  if (!settings.print_command.empty()) return HandToPrinter(settings.print_command, pages);
  return KeepInPrinted(names.front(), pages);
}

}  // namespace faxgate::boards::cfax
