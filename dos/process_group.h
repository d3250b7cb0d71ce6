// Running our tools' children each in a process group of its own, and
// stopping between them: a batch loop that the break key or SIGTERM must
// reach alone, so that the program it is running finishes its work instead
// of ending as aborted.
#ifndef FAXGATE_DOS_PROCESS_GROUP_H_
#define FAXGATE_DOS_PROCESS_GROUP_H_

#include <string>
#include <vector>

#include "dos/host_command.h"

namespace dos {

// Runs argv[0] (searched in PATH when it holds no slash) with argv in a new
// process group, never through a shell, and waits for it, also while stop
// signals arrive. With output_path set, its standard output and error are
// appended to that host file. 0 and *result when it ran; -1 with errno set
// when it cannot be started.
int RunInOwnGroup(const std::vector<std::string>& argv, const std::string& output_path,
                  HostCommandResult* result);

// Waits for the given seconds, or less when a stop is requested (the stop
// request of dos/stop_signals.h).
void PauseUnlessStopped(double seconds);

}  // namespace dos

#endif  // FAXGATE_DOS_PROCESS_GROUP_H_
