// Starting a program of the gateway's own pass and waiting for it.
#ifndef FAXGATE_LIB_SPAWN_H_
#define FAXGATE_LIB_SPAWN_H_

#include <string>
#include <string_view>
#include <vector>

namespace faxgate {

// Shows the command line under /d ("Spawning " and every word followed by
// a blank), starts the program with the argument words and waits. Returns
// its completion word (exit code in the low byte, termination kind in the
// high byte); a program that cannot be started gives -1 after
// "MAILHUB  - ERROR: " and the system's error text on the standard error
// stream.
int SpawnAndWait(std::string_view program, const std::vector<std::string>& args);

}  // namespace faxgate

#endif  // FAXGATE_LIB_SPAWN_H_
