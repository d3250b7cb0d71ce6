// OUTTRAY: prints the first fax waiting in OUTTRAY\ with the board's print
// program and removes its pages.
#ifndef FAXGATE_PRINTTOOLS_OUTTRAY_PRINTING_H_
#define FAXGATE_PRINTTOOLS_OUTTRAY_PRINTING_H_

#include <string>
#include <string_view>

namespace faxgate::printtools {

inline constexpr const char kFaxpOptionsFile[] = "FAXP.CMD";

// Errors of ReadFaxpOptions.
inline constexpr int kOptionsCannotOpen = 501;
inline constexpr int kOptionsEmpty = 502;
inline constexpr int kOptionsMissing = 503;

// The first line of the options file, trimmed of blanks, whatever its
// length. 0, or one of the errors above (*options is then empty).
int ReadFaxpOptions(std::string_view file, std::string* options);

// The exit status when the print program cannot be started.
inline constexpr int kExitCannotStart = 3;

// Prints and removes the first queued fax (the print program's output on the
// console with keep_child_output). 0, or kExitCannotStart when the print
// program could not be started (its pages then stay queued).
int PrintNextFax(bool keep_child_output);

// The whole program; returns its exit status.
int RunOuttray(int argc, char** argv);

}  // namespace faxgate::printtools

#endif  // FAXGATE_PRINTTOOLS_OUTTRAY_PRINTING_H_
