#include "gammalink/child_runner.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "dos/dospath.h"
#include "dos/fileops.h"
#include "gammalink/board_paths.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"
#include "pass/admin_notes.h"

namespace faxgate::gammalink {

namespace {

RunnerSettings& Settings() {
  static RunnerSettings settings;
  return settings;
}

bool& StartFailed() {
  static bool failed = false;
  return failed;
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

void SetRunnerSettings(const RunnerSettings& settings) {
  Settings() = settings;
  StartFailed() = false;
}
const RunnerSettings& GetRunnerSettings() { return Settings(); }

pass::RunnerHooks BoardRunnerHooks(const RunnerSettings& settings) {
  pass::RunnerHooks hooks = pass::CapturingHooks(kConsoleFile, settings.keep_child_output);
  if (settings.report_missing) hooks.missing_note = "Can't find program %s\n";
  hooks.capture.handle_note_under_debug = settings.handle_note_under_debug;
  hooks.start_failure_prefix = settings.start_failure_prefix;
  return hooks;
}

int RunProgram(std::string_view program, std::vector<std::string> args) {
  // Nothing more is started once the run is to end.
  if (StartFailed()) return -1;
  ResultOr<int> run = pass::RunChild(BoardRunnerHooks(Settings()), program, std::move(args));
  if (!run.ok() && run.result.code() == pass::kProgramNotStarted) StartFailed() = true;
  return pass::StatusOr(run);
}

bool ProgramStartFailed() { return StartFailed(); }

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
  if (status == 0 || ProgramStartFailed()) return status;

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
  return pass::IsPassService(names, name) ? 0 : -1;
}

}  // namespace faxgate::gammalink
