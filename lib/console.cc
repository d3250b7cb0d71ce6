/*
 * Keeps one record of the program's tag, version, edition and switches, and lays out console lines
 * from it. SetBanner fills the identity part, so it has to run before PrintBanner or ShowMessage
 * if their lines are to carry the tag. The banner and error lines go to standard error; messages,
 * plain lines and the Debug and Verbose output share standard output.
 */
#include "lib/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "dos/last_failure.h"
#include "lib/strutil.h"

namespace faxgate {

namespace {

// The program's console identity, fixed-size as every program has one.
struct ConsoleState {
  char tag[10] = {};
  char version[20] = {};
  char edition[20] = {};
  bool banner_enabled = false;
  bool notice_suppressed = false;
  bool debug = false;
  bool verbose = false;
};

// The record is built on the first call, so it is ready however early in the run a caller needs
// it.
ConsoleState& State() {
  static ConsoleState state;
  return state;
}

// The diagnostic lines of /d and /v, on standard output when the switch is on.
void PrintWhen(bool on, const char* format, va_list args) {
  if (on) std::vprintf(format, args);
}

}  // namespace

void SetBanner(const char* version, const char* tag, const char* edition) {
  ConsoleState& s = State();
  // A null argument is stored as an empty string, and sizeof passes the full array size,
  // terminator included.
  CopyBounded(s.version, version ? version : "", sizeof s.version);
  CopyBounded(s.tag, tag ? tag : "", sizeof s.tag);
  CopyBounded(s.edition, edition ? edition : "", sizeof s.edition);
  s.banner_enabled = true;
}

std::string BannerTag() { return State().tag; }

void SetNoticeSuppressed(bool suppressed) { State().notice_suppressed = suppressed; }

void PrintBanner() {
  const ConsoleState& s = State();
  // The precision cuts what the record may hold: of a 19-character version only the first 15 are
  // printed.
  if (s.banner_enabled) std::fprintf(stderr, "%-8s - %.15s%.15s", s.tag, s.version, s.edition);
  if (!s.notice_suppressed) std::fprintf(stderr, " %.35s", kProductNotice);
  std::fputc('\n', stderr);
}

void ShowMessage(std::string_view text) {
  // Through a terminated copy, so the text ends where a C string would.
  std::string line(text);
  // Both widths are minimums, so a 9-character tag moves the dash one column right and a text over
  // 68 characters is printed whole.
  std::printf("%-8s - %-68s\n", State().tag, line.c_str());
}

void ShowMessagef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  ShowMessage(text);
}

void ShowLine(std::string_view text) {
  // Written by length, since a string_view need not end in a NUL; a percent sign in the text is
  // plain data here.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void ShowErrorLine(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void ShowErrorLinef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  ShowErrorLine(text);
}

void ShowFailureCause() {
  const std::string cause = dos::LastFailureText();
  if (!cause.empty()) ShowMessage("Cause: " + cause);
}

void SetDebug(bool on) { State().debug = on; }
bool DebugOn() { return State().debug; }
void SetVerbose(bool on) { State().verbose = on; }
bool VerboseOn() { return State().verbose; }

void Debug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintWhen(State().debug, format, args);
  va_end(args);
}

void Verbose(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintWhen(State().verbose, format, args);
  va_end(args);
}

void ResetConsoleForTest() { State() = ConsoleState(); }

}  // namespace faxgate
