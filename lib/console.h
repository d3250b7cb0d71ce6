// Console conventions: program tag, banner, message lines, and the program's
// debug (/d) and verbose (/v) switches.
//
// All console text of the gateway programs goes through here, so that every
// line carries the program's tag and has the same layout.
#ifndef FAXGATE_LIB_CONSOLE_H_
#define FAXGATE_LIB_CONSOLE_H_

#include <string>
#include <string_view>

namespace faxgate {

// The product notice printed after the banner unless /b suppressed it.
inline constexpr const char kProductNotice[] = "faxgate LAN mail fax gateway";

// Stores version (up to 19 characters), tag (up to 9) and edition (up to 19)
// and enables the banner.
void SetBanner(const char* version, const char* tag, const char* edition);

// The stored tag ("" before SetBanner).
std::string BannerTag();

// Set by the programs' /b switch.
void SetNoticeSuppressed(bool suppressed);

// On the standard error stream: "%-8s - %.15s%.15s" with tag, version and
// edition, then " %.35s" with the product notice unless suppressed, then a
// line break. Nothing before SetBanner but the notice and the line break.
void PrintBanner();

// "%-8s - %-68s\n" with the tag and the text, on standard output.
void ShowMessage(std::string_view text);
// ShowMessage of a printf-formatted text.
void ShowMessagef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text and a line break, on standard output.
void ShowLine(std::string_view text);

// The text and a line break on the standard error stream: start-up
// refusals and fatal messages. Standard output is flushed first, so that a
// reader of both sees the lines in the order they were written.
void ShowErrorLine(std::string_view text);
void ShowErrorLinef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// After a console line that gives only a code: one ShowMessage line that
// names what failed last in the platform layer ("Cause: cannot open
// OUTGOING\F001P001.TIF for writing: No such file or directory"); nothing
// when nothing failed since the caller cleared the note
// (dos::ClearLastFailure).
void ShowFailureCause();

// The program-wide switches /d and /v.
void SetDebug(bool on);
bool DebugOn();
void SetVerbose(bool on);
bool VerboseOn();

// printf on standard output, only with /d (Debug) or /v (Verbose).
void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Back to the state of a fresh program run (tests).
void ResetConsoleForTest();

}  // namespace faxgate

#endif  // FAXGATE_LIB_CONSOLE_H_
