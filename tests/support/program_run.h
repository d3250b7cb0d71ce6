// Runs a program of the build in a test site and captures what it writes.
#ifndef FAXGATE_TESTS_SUPPORT_PROGRAM_RUN_H_
#define FAXGATE_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_site.h"

namespace faxgate::testing {

struct RunResult {
  int status = -1;  // the exit status; -1 when the program did not end by itself
  std::string out;
  std::string err;
};

// The text as one word of a /bin/sh command line.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a /bin/sh command line in the current directory with its output
// passing through stdout.txt and stderr.txt at the site's drive root; the
// command line sets its own input.
inline RunResult RunShellCommand(const TempSite& site, const std::string& cmd) {
  const std::string line = cmd + " >" + ShellQuote(site.Host("stdout.txt")) + " 2>" +
                           ShellQuote(site.Host("stderr.txt"));
  RunResult r;
  int w = std::system(line.c_str());
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  r.out = site.ReadFile("stdout.txt");
  r.err = site.ReadFile("stderr.txt");
  return r;
}

// Runs the build's program in the current directory with no input.
// shell_prefix runs first in the same shell (limits, traps).
inline RunResult RunBuiltProgram(const TempSite& site, const std::string& program,
                                 const std::vector<std::string>& args,
                                 const std::string& shell_prefix = "") {
  std::string cmd = shell_prefix + ShellQuote(std::string(FAXGATE_BIN_DIR) + "/" + program);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  return RunShellCommand(site, cmd + " </dev/null");
}

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_SUPPORT_PROGRAM_RUN_H_
