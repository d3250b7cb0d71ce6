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

#include <initializer_list>
#include <optional>
#include <string_view>

namespace faxgate {

inline constexpr int kExitNoSite = 1;

// The exit status to end with now, or nullopt to go on with the run.
[[nodiscard]] std::optional<int> EnterSite(int argc, char** argv, std::string_view program,
                                           std::string_view usage);

// Prints the usage when the command line asks for help; true then.
[[nodiscard]] bool ShowHelpIfAsked(int argc, char** argv, std::string_view usage);

// A pass or a print tool: its name as its console lines and the lock's
// note give it, its usage, the folders of the gateway root it works in and
// the setup files it reads (lib/site_folders.h), and its work.
struct GatewayProgram {
  std::string_view name;
  std::string_view usage;
  std::initializer_list<const char*> folders;
  std::initializer_list<const char*> setup_files;
  int (*run)(int argc, char** argv);
};

// The start every pass and print tool makes, in order: help and the drive
// (EnterSite), the gateway root, the site lock, the missing folders made
// and setup files named; then its work, under the lock. The exit status.
int RunGatewayProgram(int argc, char** argv, const GatewayProgram& program);

}  // namespace faxgate

#endif  // FAXGATE_LIB_FRONT_DOOR_H_
