// Starting the board's programs (and FLIPSET) from the CFAX pass.
#ifndef FAXGATE_CFAX_BOARD_RUNNER_H_
#define FAXGATE_CFAX_BOARD_RUNNER_H_

#include <string>
#include <string_view>
#include <vector>

namespace faxgate::cfax {

// Discards waiting keys, re-arms the watchdog, shows the command line under
// /d ("Spawning " and every word followed by a blank), starts the program
// with the argument words and waits. Returns its completion word: exit code
// in the low byte, termination kind in the high byte (256 = stopped by the
// break key). A program that cannot be started gives -1 after
// "MAILHUB  - ERROR: " and the system's error text on the standard error
// stream.
int RunBoardProgram(std::string_view program, const std::vector<std::string>& args);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_BOARD_RUNNER_H_
