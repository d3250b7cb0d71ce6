// Starting a host command by its own argument vector, for our tools (the
// gateway's child programs go through process.h by DOS path).
#ifndef FAXGATE_DOS_HOST_COMMAND_H_
#define FAXGATE_DOS_HOST_COMMAND_H_

#include <string>
#include <vector>

namespace dos {

struct HostCommandResult {
  int exit_status = 0;  // 0..255 when it ended by itself
  int signal = 0;       // the signal that ended it, 0 when none
};

// Runs argv[0] (searched in PATH when it holds no slash) with argv as its
// arguments, never through a shell, in the caller's working directory and
// environment, and waits for it. 0 and *result when it ran; -1 with errno
// set when it cannot be started (or argv is empty).
int RunHostCommand(const std::vector<std::string>& argv, HostCommandResult* result);

}  // namespace dos

#endif  // FAXGATE_DOS_HOST_COMMAND_H_
