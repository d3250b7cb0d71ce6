/*
 * Gathers the page files of one fax into memory and hands them to PrintPages together with the
 * site's print command. FaxpMain sorts the arguments, reads the pages, then reads the settings
 * from the root of the current drive, and Print does the rest and words the outcome. Each stage
 * that fails ends the run with its own status, so nothing is printed from a fax with an unreadable
 * page.
 */
#include "boards/gammalink/faxp.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "boards/common/print_pages.h"
#include "boards/gammalink/fax_files.h"
#include "boards/gammalink/job_pages.h"
#include "boards/line/board_settings.h"
#include "dos/dospath.h"
#include "dos/drives.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

constexpr int kPrinted = 0;
constexpr int kUsage = 1;
constexpr int kPagesUnreadable = 2;
constexpr int kPrintFailed = 3;
constexpr int kSettingsBad = 4;
constexpr const char kSpoolFile[] = "\\GAMMA\\PRINTING.PDF";

// The fax's name: the page file's base name without its page number.
std::string FaxName(const std::string& page) {
  dos::PathParts parts;
  dos::SplitPath(page, &parts);
  std::string name = parts.name;
  // NamesFirstPage has proved at least four characters, so this cannot underflow: "A12P001" leaves
  // "A12", and a bare "P001" leaves nothing and prints as FAX.
  if (NamesFirstPage(page)) name.resize(name.size() - 4);
  return name.empty() ? std::string("FAX") : ToUpperAscii(name);
}

int Print(const std::vector<std::string>& command, const std::string& fax, const std::vector<FaxPage>& pages) {
  Result r = PrintPages(command, fax, pages, kSpoolFile);
  if (r.ok()) {
    std::printf("FAXP: %d pages %s\n", static_cast<int>(pages.size()),
                command.empty() ? "kept in \\PRINTED" : ("printed by " + command.front()).c_str());
    return kPrinted;
  }
  std::printf("FAXP: %s\n", r.what().c_str());
  // The print queue drops the fax whatever we say: its pages stay here.
  if (r.code() == kPrintCommandFailed && PrintPages({}, fax, pages, kSpoolFile).ok()) {
    std::printf("FAXP: the fax is kept in %s\n", kPrintedFolder);
  }
  // The status stays kPrintFailed even when the copy was kept.
  return kPrintFailed;
}

}  // namespace

int FaxpMain(std::span<char* const> args) {
  std::vector<std::string> files;
  for (std::string_view arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      if (!MatchPrefix(arg, "-g") && !MatchPrefix(arg, "-m")) {
        std::printf("FAXP: switch %s ignored\n", std::string(arg).c_str());
      }
    } else {
      files.emplace_back(arg);
    }
  }
  // Exactly one name is taken, since WholeFax finds the following pages from it.
  if (files.size() != 1) {
    std::printf("FAXP: usage: FAXP [switches] first-page-file\n");
    return kUsage;
  }
  std::vector<FaxPage> pages;
  for (const std::string& file : WholeFax(files[0])) {
    if (Result r = ReadPageFile(file, &pages); !r) {
      std::printf("FAXP: %s\n", r.what().c_str());
      return kPagesUnreadable;
    }
  }
  BoardSettings settings;
  int drive = dos::CurrentDrive();
  // A negative drive has no root to read from, so it is turned into a settings error first.
  Result read = drive < 0 ? Result::Error(-1, "the working directory is on no drive")
                          : ReadBoardSettings(dos::DriveRoot(drive), &settings);
  if (!read) {
    std::printf("FAXP: %s\n", read.what().c_str());
    return kSettingsBad;
  }
  int status = Print(settings.print_command, FaxName(files[0]), pages);
  std::fflush(stdout);
  return status;
}

}  // namespace faxgate::boards::gamma
