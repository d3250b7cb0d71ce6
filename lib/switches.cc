/*
 * Matches command-line arguments against a caller's rule table, setting flags through the rules'
 * pointers and collecting what is left for ShowUnknownSwitches. Flags are never cleared here, so
 * the caller must give them their starting values.
 */
#include "lib/switches.h"

#include "lib/console.h"
#include "lib/strutil.h"

namespace faxgate {

std::vector<std::string> ParseSwitches(int argc, char** argv, std::span<const SwitchRule> rules) {
  std::vector<std::string> unknown;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool taken = false;
    for (const SwitchRule& rule : rules) {
      if (!MatchPrefix(arg, rule.prefix)) continue;
      *rule.flag = true;
      // The loop goes on after a match, so later rules still see the argument.
      taken = true;
    }
    if (!taken) unknown.emplace_back(arg);
  }
  return unknown;
}

void ShowUnknownSwitches(const std::vector<std::string>& unknown) {
  for (size_t i = 0; i < unknown.size(); ++i) {
    bool seen = false;
    // Only earlier entries are searched, so the first occurrence is the one shown. Case counts
    // here: "/x" and "/X" give two lines.
    for (size_t j = 0; j < i && !seen; ++j) seen = unknown[j] == unknown[i];
    if (!seen) ShowMessagef("Switch %s is not known and was ignored", unknown[i].c_str());
  }
}

bool IsHelpArgument(std::string_view arg) {
  return EqualsIgnoreCase(arg, "--help") || EqualsIgnoreCase(arg, "-h") || arg == "/?";
}

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (IsHelpArgument(argv[i])) return true;
  return false;
}

}  // namespace faxgate
