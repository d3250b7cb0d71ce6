#include "boards/gammalink/faxp.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "boards/gammalink/fax_files.h"
#include "boards/gammalink/job_pages.h"
#include "boards/line/board_settings.h"
#include "boards/pages/page_files.h"
#include "dos/dospath.h"
#include "dos/drives.h"
#include "dos/fileops.h"
#include "dos/host_command.h"
#include "dos/resolve.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

constexpr int kPrinted = 0;
constexpr int kUsage = 1;
constexpr int kPagesUnreadable = 2;
constexpr int kPrintFailed = 3;
constexpr int kSettingsBad = 4;
constexpr const char kSpoolDir[] = "\\GAMMA\\PRINT";

// The fax's name: the page file's base name without its page number.
std::string FaxName(const std::string& page) {
  dos::PathParts parts;
  dos::SplitPath(page, &parts);
  std::string name = parts.name;
  if (NamesFirstPage(page)) name.resize(name.size() - 4);
  return name.empty() ? std::string("FAX") : ToUpperAscii(name);
}

bool EnsureDir(const char* dir) { return dos::IsDirectory(dir) || dos::MakeDirectory(dir) == 0; }

// A name in dir not taken yet.
std::string FreeName(const char* dir, const std::string& name) {
  std::string path = std::string(dir) + "\\" + name + ".PDF";
  for (int n = 2; FileExists(path) && n < 10000; ++n) path = FormatText("%s\\%s_%d.PDF", dir, name.c_str(), n);
  return path;
}

int WritePdfAt(const std::string& path, const std::vector<FaxPage>& pages, std::string* host) {
  if (!dos::ToHostPath(path, host)) {
    std::printf("FAXP: cannot place %s\n", path.c_str());
    return kPrintFailed;
  }
  if (Result r = WritePdf(*host, pages); !r) {
    std::printf("FAXP: %s\n", r.what().c_str());
    return kPrintFailed;
  }
  return kPrinted;
}

int Print(const std::vector<std::string>& command, const std::string& fax, const std::vector<FaxPage>& pages) {
  if (command.empty()) {
    if (!EnsureDir(kPrintedDir)) {
      std::printf("FAXP: cannot make %s\n", kPrintedDir);
      return kPrintFailed;
    }
    std::string path = FreeName(kPrintedDir, fax);
    std::string host;
    int status = WritePdfAt(path, pages, &host);
    if (status == kPrinted) std::printf("FAXP: %d pages kept as %s\n", static_cast<int>(pages.size()), path.c_str());
    return status;
  }
  if (!EnsureDir(kSpoolDir)) {
    std::printf("FAXP: cannot make %s\n", kSpoolDir);
    return kPrintFailed;
  }
  std::string path = FreeName(kSpoolDir, fax);
  std::string host;
  if (int status = WritePdfAt(path, pages, &host); status != kPrinted) return status;
  std::vector<std::string> argv = command;
  argv.push_back(host);
  dos::HostCommandResult result;
  int rc = dos::RunHostCommand(argv, &result);
  dos::DeleteFile(path);
  if (rc != 0) {
    std::printf("FAXP: cannot start %s\n", command[0].c_str());
    return kPrintFailed;
  }
  if (result.signal != 0 || result.exit_status != 0) {
    std::printf("FAXP: %s failed with status %d\n", command[0].c_str(),
                result.signal != 0 ? 128 + result.signal : result.exit_status);
    return kPrintFailed;
  }
  std::printf("FAXP: %d pages printed by %s\n", static_cast<int>(pages.size()), command[0].c_str());
  return kPrinted;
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
