/*
 * Prints one waiting fax per run and removes its pages. RunOuttray sets up the platform and
 * watchdog, reads the switches and checks the print program and disk space before it calls
 * PrintNextFax. That builds the argument list from the options file and the printer driver, and
 * passes it with the fax's first page to RunChild. The pages are deleted after a failed print as
 * well, but not when the program could not be started.
 */
#include "printtools/outtray_printing.h"

#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/platform.h"
#include "dos/stream.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/startup_checks.h"
#include "lib/strutil.h"
#include "lib/switches.h"
#include "lib/watchdog.h"
#include "pass/admin_notes.h"
#include "pass/program_runner.h"

namespace faxgate::printtools {

namespace {

// Runs of separators give no empty words: " -a  b\r\n" becomes "-a" and "b". A tab does not
// separate.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\r' && text[i] != '\n') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A123P001.TIF -> A123P???.*: every page of the fax.
std::string AllPagesPattern(const std::string& page) {
  dos::PathParts parts;
  dos::SplitPath(page, &parts);
  // A name shorter than three characters keeps nothing, where the plain unsigned subtraction would
  // wrap.
  size_t keep = parts.name.size() >= 3 ? parts.name.size() - 3 : 0;
  parts.name = parts.name.substr(0, keep) + "???";
  parts.ext = ".*";
  return dos::MergePath(parts);
}

}  // namespace

int ReadFaxpOptions(std::string_view file, std::string* options) {
  options->clear();
  const std::string name(file);
  if (!FileExists(name)) return kOptionsMissing;
  dos::StreamPtr in = dos::Stream::Open(name, "rt");
  if (!in) return kOptionsCannotOpen;
  std::string line;
  char buf[256];
  // A line longer than the buffer arrives in pieces, which are joined until one ends in a newline
  // or the file ends.
  while (in->GetLine(buf, sizeof buf)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') break;
  }
  TrimBlanks(&line);
  if (line.empty()) return kOptionsEmpty;
  *options = line;
  return 0;
}

int PrintNextFax(bool keep_child_output) {
  std::string driver;
  if (GetPrinterDriver(&driver) != 0) {
    ShowMessage("Cannot find printer configuration, check setup.");
    return 0;
  }
  std::string options;
  // The result is not needed: after any error options is empty, and the driver alone supplies the
  // arguments.
  ReadFaxpOptions(kFaxpOptionsFile, &options);
  // The driver is added only when "-m" occurs nowhere in the line, not even inside another word.
  if (options.find("-m") == std::string::npos) options += " " + driver;

  const std::string queue_dir = pass::CurrentGatewayRoot() + "\\";
  std::vector<dos::FoundFile> found;
  // The pattern fits only names with P001, so a fax of several pages is found by its first page.
  if (dos::FindFiles(queue_dir + "OUTTRAY\\????P001.???", dos::kAttrNormal, &found) == 0) {
    ShowMessage("No faxes waiting to print in the directory \\OUTTRAY.");
    return 0;
  }
  const std::string name = found.front().name;
  ShowMessage("Preparing files for printing.");
  const std::string page = queue_dir + "outtray\\" + name;

  // The order is "-g1", then the option words, then the page: options "-a b" give {"-g1", "-a",
  // "b", page}.
  std::vector<std::string> args = {"-g1"};
  for (const std::string& w : Words(options)) args.push_back(w);
  args.push_back(page);
  ShowMessagef("Fax %s has been sent to printer, please wait...", name.c_str());
  pass::RunnerHooks hooks = pass::CapturingHooks(gammalink::kConsoleFile, keep_child_output);
  hooks.capture.handle_note_under_debug = true;
  hooks.start_failure_prefix = "ERROR: FAXP returned error = -1, check printer status.: ";
  ResultOr<int> run = pass::RunChild(hooks, gammalink::kFaxpProgram, args);
  // Returns before the removal below, so the fax stays queued for a later run.
  if (!run.ok() && run.result.code() == pass::kProgramNotStarted) return kExitCannotStart;
  int status = pass::StatusOr(run);
  if (status != 0) {
    Debug("Failed running FAXP, status = %d", status);
    ShowMessagef("ERROR: FAXP returned error = %d, check printer status.", status);
  } else {
    ShowMessagef("Fax %s has finished printing.", name.c_str());
  }
  ShowMessagef("Removing fax file(s) %s please wait...", name.c_str());
  std::string pattern = AllPagesPattern(page);
  DeleteFiles(&pattern);
  return 0;
}

int RunOuttray(int argc, char** argv) {
  if (dos::InitPlatform("OUTTRAY") != 0) return 1;
  if (Result started = ArmWatchdogAtStart(); !started) return started.ExitStatus();

  bool keep_child_output = false;
  bool short_banner = false;
  bool debug = false;
  const SwitchRule switches[] = {{"/d", &debug}, {"/g", &keep_child_output}, {"/b", &short_banner}};
  const std::vector<std::string> unknown = ParseSwitches(argc, argv, switches);
  // Must precede CheckDiskSpace, since by the usage text /d lets the program go on with little
  // space.
  SetDebug(debug);

  // The notice setting and the banner text have to be in place before PrintBanner uses them.
  SetNoticeSuppressed(short_banner);
  SetBanner("Version 2.3", "OUTTRAY", " ");
  PrintBanner();
  ShowUnknownSwitches(unknown);
  if (Result found = CheckDriver(gammalink::kFaxpProgram); !found) return found.ExitStatus();
  if (Result room = CheckDiskSpace(); !room) return room.ExitStatus();
  if (PrintNextFax(keep_child_output) != 0) return kExitCannotStart;
  ShowMessage("End execution.");
  return 0;
}

}  // namespace faxgate::printtools
