// The first steps of every program that works on a site, before it touches
// anything, in this order:
//   1. Help: --help, -h or /? anywhere on the command line prints the
//      program's usage on standard output and ends it with 0, before any
//      check, watchdog or file.
//   2. The drive: with no FAXGATE_DRIVE_<letter> set, or a working directory
//      on none of them, a message naming FAXGATE_DRIVE_C goes to the
//      standard error stream and the program ends with kExitNoSite.
// Programs that take host paths only (faxgate-watchdog given --state) ask
// for the help alone.
#ifndef FAXGATE_LIB_FRONT_DOOR_H_
#define FAXGATE_LIB_FRONT_DOOR_H_

#include <optional>
#include <string_view>

namespace faxgate {

inline constexpr int kExitNoSite = 1;

// The exit status to end with now, or nullopt to go on with the run.
[[nodiscard]] std::optional<int> EnterSite(int argc, char** argv, std::string_view program,
                                           std::string_view usage);

// Prints the usage when the command line asks for help; true then.
[[nodiscard]] bool ShowHelpIfAsked(int argc, char** argv, std::string_view usage);

}  // namespace faxgate

#endif  // FAXGATE_LIB_FRONT_DOOR_H_
