#include "printtools/sheetout.h"

#include <climits>
#include <cstdio>

#include "cfax/board_toolset.h"
#include "dos/curdir.h"
#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/keyboard.h"
#include "dos/platform.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/startup_checks.h"
#include "lib/strutil.h"
#include "lib/switches.h"
#include "lib/watchdog.h"
#include "pass/program_runner.h"

namespace faxgate::printtools {

namespace {

constexpr const char kVersion[] = "Version 2.3";
constexpr const char kTag[] = "SHEETOUT";
constexpr const char kEdition[] = " ";

// The count ("-p 3") is no switch: only unknown "/" words are named.
std::vector<std::string> SlashSwitchesOnly(const std::vector<std::string>& words) {
  std::vector<std::string> slashed;
  for (const std::string& w : words)
    if (!w.empty() && w[0] == '/') slashed.push_back(w);
  return slashed;
}

}  // namespace

int ParsePrintCount(std::string_view joined) {
  int count = kDefaultPrintCount;
  for (size_t i = 0; i + 1 < joined.size(); ++i) {
    if (joined[i] != '-' || (joined[i + 1] != 'P' && joined[i + 1] != 'p')) continue;
    size_t at = i + 2;
    while (at < joined.size() && IsBlank(joined[at])) ++at;
    long n = 0;
    for (; at < joined.size() && joined[at] >= '0' && joined[at] <= '9'; ++at) {
      n = n * 10 + (joined[at] - '0');
      if (n > INT_MAX) n = INT_MAX;
    }
    count = static_cast<int>(n);
  }
  return count;
}

int RunPrintProgram(std::string_view program, const std::vector<std::string>& args) {
  while (dos::KeyWaiting()) dos::ReadKey();
  // A watchdog that fails now is shown; the fax is printed all the same.
  ArmWatchdog(GetWatchdogMinutes()).IgnoreError();
  pass::RunnerHooks hooks;
  hooks.show_command_line = true;
  return pass::StatusOr(pass::RunChild(hooks, program, args));
}

int PrintFaxQueue(int count) {
  int printed = 0;
  while (count > 0) {
    // Searched afresh for every fax: a printed fax is gone by then.
    std::vector<dos::FoundFile> found;
    if (dos::FindFiles("OUTTRAY\\*.001", dos::kAttrNormal, &found) == 0) break;
    const std::string name = found.front().name;
    dos::PathParts parts;
    dos::SplitPath(name, &parts);
    const std::string base = parts.name;
    Debug("filename = %s\n", base.c_str());
    const std::string match = base + ".???";
    Debug("matchext = %s\n", match.c_str());
    std::string driver;
    if (GetPrinterDriver(&driver) != 0 || driver.empty()) {
      ShowMessage("Print driver has not been selected in SETUP\n");
      break;
    }
    Debug("Printing %s to printer type %s\n", name.c_str(), driver.c_str());
    std::string print_path = "\\KVS\\OUTTRAY\\" + match;
    Debug("printpath = %s\n", print_path.c_str());
    ShowMessagef("Printing incoming fax %s\n", name.c_str());
    // Remembered whole, however long, so the queue is found again after.
    std::string here;
    bool remembered = dos::CurrentDosDirectory(&here);
    if (remembered) dos::ChangeDirectory(cfax::kBoardDir);
    int rc = RunPrintProgram(cfax::kPrintProgram, {print_path});
    ShowLine("\n");
    if (remembered) dos::ChangeDirectory(here);
    if (rc != cfax::kPrintOk) {
      ShowMessagef("Error printing %s -- check printer.\n", name.c_str());
      break;
    }
    // A fax left in the queue would be found, and printed, again and
    // again: also when the print path missed the queue (a gateway root
    // other than \KVS).
    const std::string first_page = "OUTTRAY\\" + name;
    if (DeleteFiles(&print_path) > 0) {
      ShowMessagef("ERROR : %s not deleted", print_path.c_str());
      break;
    }
    if (FileExists(first_page)) {
      ShowMessagef("ERROR : %s not deleted", first_page.c_str());
      break;
    }
    ++printed;
    --count;
  }
  return printed;
}

int SheetoutMain(int argc, char** argv) {
  if (dos::InitPlatform(kTag) != 0) return 1;
  if (Result started = ArmWatchdogAtStart(); !started) return started.ExitStatus();
  SetBanner(kVersion, kTag, kEdition);
  bool debug = false;
  bool verbose = false;
  bool short_banner = false;
  const SwitchRule switches[] = {{"/d", &debug}, {"/v", &verbose}, {"/b", &short_banner}};
  const std::vector<std::string> unknown = ParseSwitches(argc, argv, switches);
  SetDebug(debug);
  SetVerbose(verbose);
  SetNoticeSuppressed(short_banner);
  // Kept whole, however long: the count may stand anywhere in it.
  std::string joined;
  for (int i = 1; i < argc; ++i) joined += argv[i];
  if (DebugOn()) std::printf("Debug enabled\n");
  if (VerboseOn()) std::printf("Verbose enabled\n");
  int count = ParsePrintCount(joined);
  Debug("Printing %d files\n", count);
  PrintBanner();
  ShowUnknownSwitches(SlashSwitchesOnly(unknown));
  if (Result found = CheckDriver(cfax::kPrintProgram); !found) return found.ExitStatus();
  if (Result room = CheckDiskSpace(); !room) return room.ExitStatus();
  PrintFaxQueue(count);
  ShowMessage("End execution\n");
  return 0;
}

}  // namespace faxgate::printtools
