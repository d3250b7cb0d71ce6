/*
 * Writes the pages as a PDF and either leaves it in the printed folder or hands it to a command.
 * Both ways go through WritePdfAt, which also gives back the host path, since the command works on
 * the host and not with DOS paths.
 */
#include "boards/common/print_pages.h"

#include "boards/pages/page_files.h"
#include "dos/fileops.h"
#include "dos/host_command.h"
#include "dos/resolve.h"
#include "lib/strutil.h"

namespace faxgate::boards {

namespace {

// A name in PRINTED\ that no earlier print has taken.
std::string FreePrintedName(const std::string& name) {
  std::string path = FormatText("%s\\%s.PDF", kPrintedFolder, name.c_str());
  // REPORT.PDF is tried first, then REPORT~1.PDF, REPORT~2.PDF and so on.
  for (int k = 1; dos::PathExists(path); ++k) {
    path = FormatText("%s\\%s~%d.PDF", kPrintedFolder, name.c_str(), k);
  }
  return path;
}

Result WritePdfAt(const std::string& path, std::span<const FaxPage> pages, std::string* host) {
  if (!dos::ToHostPath(path, host)) {
    return Result::Error(kPrintPdfFailed, path + ": not a path of this site");
  }
  Result r = WritePdf(*host, pages);
  if (!r.ok()) return Result::Error(kPrintPdfFailed, r.what(), r.sys_error());
  return r;
}

Result RunCommand(const std::vector<std::string>& command, const std::string& pdf) {
  std::vector<std::string> argv = command;
  argv.push_back(pdf);
  dos::HostCommandResult ran;
  if (dos::RunHostCommand(argv, &ran) != 0) {
    return Result::Error(kPrintCommandFailed, command.front() + ": cannot be started");
  }
  // The signal is looked at before the exit status, because a program ended by a signal has no
  // exit status of its own to judge.
  if (ran.signal != 0) {
    return Result::Error(kPrintCommandFailed,
                         FormatText("%s: ended by signal %d", command.front().c_str(), ran.signal));
  }
  if (ran.exit_status != 0) {
    return Result::Error(kPrintCommandFailed, FormatText("%s: ended with status %d",
                                                         command.front().c_str(), ran.exit_status));
  }
  return Result::Ok();
}

}  // namespace

Result PrintPages(const std::vector<std::string>& command, const std::string& name,
                  std::span<const FaxPage> pages, const std::string& spool) {
  std::string host;
  if (command.empty()) {
    if (!dos::IsDirectory(kPrintedFolder)) dos::MakeDirectory(kPrintedFolder);
    return WritePdfAt(FreePrintedName(name), pages, &host);
  }
  Result r = WritePdfAt(spool, pages, &host);
  if (r.ok()) r = RunCommand(command, host);
  // The spool file goes after a failed write or command too, so no partial PDF stays behind; r
  // still holds the earlier result.
  dos::DeleteFile(spool);
  return r;
}

}  // namespace faxgate::boards
