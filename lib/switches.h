// The programs' command-line switches, read from one table per program.
//
// Every argument is compared with every switch of the table as a
// case-insensitive prefix ("/DEBUG" is /d), so one argument can set more
// than one switch, as the programs have always read them. Arguments that
// match no switch are handed back, in order, for the program to name.
#ifndef FAXGATE_LIB_SWITCHES_H_
#define FAXGATE_LIB_SWITCHES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faxgate {

struct SwitchRule {
  std::string_view prefix;  // "/d"
  bool* flag;               // set to true when an argument starts with prefix
};

// Applies the table to argv[1..argc-1]; returns the arguments no rule took.
[[nodiscard]] std::vector<std::string> ParseSwitches(int argc, char** argv,
                                                     std::span<const SwitchRule> rules);

// Shows one console line per distinct unknown argument:
// "Switch <arg> is not known and was ignored".
void ShowUnknownSwitches(const std::vector<std::string>& unknown);

// True when an argument asks for the program's help: --help, -h or /?
// (any case), which every program answers before it touches the site.
[[nodiscard]] bool IsHelpArgument(std::string_view arg);
[[nodiscard]] bool WantsHelp(int argc, char** argv);

}  // namespace faxgate

#endif  // FAXGATE_LIB_SWITCHES_H_
