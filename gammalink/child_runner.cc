#include "gammalink/child_runner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/process.h"
#include "dos/stdout_redirect.h"
#include "dos/syserror.h"
#include "gammalink/board_paths.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"
#include "lib/watchdog.h"

namespace faxgate::gammalink {

namespace {

RunnerSettings& Settings() {
  static RunnerSettings settings;
  return settings;
}

// A diagnostic of the runner: /d, except where the settings put the handle
// note under /v.
void RunnerNote(bool handle_note, const char* format, const char* a, const char* b) {
  bool shown = handle_note && !Settings().handle_note_under_debug ? VerboseOn() : DebugOn();
  if (shown) std::printf(format, a, b);
}

// Opens the file that is to become the program's standard output.
int OpenOutputFile(const std::string& name, bool append) {
  unsigned flags = dos::kOpenWrite | dos::kOpenCreate | (append ? dos::kOpenAppend : dos::kOpenTruncate);
  return dos::OpenHandle(name, flags, dos::kDenyNone);
}

// Reads a whole line, however long; false at the end of the file.
bool ReadWholeLine(dos::Stream& in, std::string* line) {
  line->clear();
  char buf[256];
  while (in.GetLine(buf, sizeof buf)) {
    *line += buf;
    if (!line->empty() && line->back() == '\n') return true;
  }
  return !line->empty();
}

// The first word of a page-list line.
std::string FirstWord(const std::string& line) {
  size_t end = line.find_first_of(" \r\n");
  return line.substr(0, end);
}

// True for the name of a fax's page file: "F", digits, "P", digits, any
// extension (F003P001.TIF, F003P001.PCX).
bool IsFaxPageName(const std::string& page) {
  dos::PathParts parts;
  dos::SplitPath(page, &parts);
  const std::string& name = parts.name;
  const size_t p = name.find_last_of("Pp");
  auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return p != std::string::npos && p >= 2 && (name[0] == 'F' || name[0] == 'f') &&
         digits(std::string_view(name).substr(1, p - 1)) &&
         digits(std::string_view(name).substr(p + 1));
}

// F003P001.TIF -> F003P*.* in the same directory: every file of that fax
// number. A name without a "P" stands for itself.
std::string FaxNumberPattern(const std::string& page) {
  dos::PathParts parts;
  dos::SplitPath(page, &parts);
  size_t p = parts.name.find_last_of("Pp");
  if (p == std::string::npos) return page;
  parts.name = parts.name.substr(0, p + 1) + "*";
  parts.ext = ".*";
  return dos::MergePath(parts);
}

}  // namespace

void SetRunnerSettings(const RunnerSettings& settings) { Settings() = settings; }
const RunnerSettings& GetRunnerSettings() { return Settings(); }

int RunProgram(std::string_view program, std::vector<std::string> args) {
  const RunnerSettings& settings = Settings();
  const std::string path(program);
  if (!FileExists(path)) {
    if (settings.report_missing) ShowMessagef("Can't find program %s\n", path.c_str());
    return -1;
  }

  int saved = dos::SaveStdout();
  if (settings.handle_note_under_debug ? DebugOn() : VerboseOn()) {
    std::printf("oldstdout handle=%d\n", saved);
  }
  RearmWatchdog();

  int output = -1;
  bool redirected = false;
  if (!settings.keep_child_output) {
    for (size_t i = 0; i < args.size(); ++i) {
      bool append = MatchPrefix(args[i], ">>");
      if (!append && !MatchPrefix(args[i], ">")) continue;
      std::string target = i + 1 < args.size() ? args[i + 1] : std::string();
      RunnerNote(false, append ? "Redirecting %s >> %s\n" : "Redirecting %s > %s\n", path.c_str(),
                 target.c_str());
      if (!target.empty()) output = OpenOutputFile(target, append);
      args.resize(i);
      redirected = true;
      break;
    }
    if (!redirected) {
      RunnerNote(false, "Redirecting output of %s to %s\n", path.c_str(), kConsoleFile);
      output = OpenOutputFile(kConsoleFile, false);
    }
  }
  // Without a file to write to, the output stays on the console.
  bool swapped = output >= 0 && saved >= 0 && dos::RedirectStdout(output) == 0;

  dos::ProgramResult result;
  int rc = dos::RunProgram(path, args, &result);
  int start_error = errno;

  if (output >= 0) dos::CloseHandle(output);
  if (swapped) {
    dos::RestoreStdout(saved);
    RunnerNote(false, "Standard output should be restored now!\n", "", "");
  } else if (saved >= 0) {
    dos::CloseHandle(saved);
  }

  if (rc != 0) {
    std::fprintf(stderr, "%s%s\n", settings.start_failure_prefix.c_str(),
                 dos::ErrorText(start_error).c_str());
    std::fflush(nullptr);
    std::exit(kExitCannotStart);
  }
  // A program stopped by a signal has not done its work.
  if (result.termination != dos::kEndedNormally) return 255;
  return result.exit_status;
}

int SearchFile(dos::Stream& in, std::string_view key, std::string* line, size_t* position) {
  char buf[499];
  while (in.GetLine(buf, sizeof buf)) {
    std::string text(buf);
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    Verbose("SearchFile:%s\n", text.c_str());
    size_t at = text.find(key);
    if (at != std::string::npos) {
      *line = text;
      *position = at + key.size();
      return 0;
    }
  }
  return -1;
}

int RunGcl(std::string_view script) {
  const std::string name(script);
  // An interpreter that fails before its script's own delete line would
  // leave the previous job's status to be read as this one's.
  const bool earlier_log = FileExists(kErrorCodeFile) && dos::DeleteFile(kErrorCodeFile) != 0;
  int status = RunProgram(kGclProgram, {name, ">", kGclTalkFile});
  if (status == 0) return 0;

  dos::StreamPtr log = earlier_log ? nullptr : dos::Stream::Open(kErrorCodeFile, "rt");
  if (earlier_log) {
    Debug("Old %s could not be deleted, not read\n", kErrorCodeFile);
  } else if (log) {
    std::string line;
    size_t at = 0;
    if (SearchFile(*log, kErrorCodeKey, &line, &at) == 0) {
      long code = std::strtol(line.c_str() + at, nullptr, 10);
      // A log that names no failure (or no number a status can hold) must
      // not turn a failed run into a queued job.
      if (code != 0 && code >= INT_MIN && code <= INT_MAX) status = static_cast<int>(code);
    } else {
      Debug("Expected errorcode not found in %s\n", kErrorCodeFile);
    }
  } else {
    Debug("Can't find %s\n", kErrorCodeFile);
  }
  ShowMessagef("Unexpected exit status %d with %s\n", status, name.c_str());
  return status;
}

int CleanupJobFiles(std::string_view list_path) {
  const std::string list_name(list_path);
  if (!InGatewayOutgoing(list_name)) {
    ShowMessagef("Job file %s is not in OUTGOING, left alone", list_name.c_str());
    return -1;
  }
  dos::StreamPtr list = dos::Stream::Open(list_name, "rt");
  if (!list) {
    Debug("Can't open list file %s\n", list_name.c_str());
    return -1;
  }
  Debug("Deleting files in %s\n", list_name.c_str());
  std::string line;
  while (ReadWholeLine(*list, &line)) {
    std::string page = FirstWord(line);
    if (page.empty()) continue;
    // A pattern would take the pages of every fax it matches.
    if (page.find_first_of("*?") != std::string::npos) {
      ShowMessagef("Page file %s is no file name, left alone", page.c_str());
      continue;
    }
    if (!InGatewayOutgoing(page)) {
      ShowMessagef("Page file %s is not in OUTGOING, left alone", page.c_str());
      continue;
    }
    // Only a fax's page (F, its number, P, the page number) stands for the
    // other files of its fax: any other name's pattern could take files
    // of other jobs, their page lists among them.
    if (!IsFaxPageName(page)) {
      ShowMessagef("Page file %s is no page of a fax, left alone", page.c_str());
      continue;
    }
    std::string pattern = FaxNumberPattern(page);
    std::string buffer = pattern;
    int left = DeleteFiles(&buffer);
    if (left > 0) Debug(" %d files matching %s not erased\n", left, pattern.c_str());
  }
  list->Close();
  if (dos::DeleteFile(list_name) == 0) {
    Debug("  %s deleted.\n", list_name.c_str());
  } else {
    Debug("  %s not deleted.\n", list_name.c_str());
  }
  return 0;
}

int IsInList(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& n : names) {
    if (EqualsIgnoreCase(n, name)) return 0;
  }
  return -1;
}

}  // namespace faxgate::gammalink
