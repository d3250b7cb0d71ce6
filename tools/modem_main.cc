// faxgate-modem check DEVICE: asks the fax modem on a serial port who it is
// and what it offers (ATI, AT+FCLASS=?, AT+FTM=?, AT+FRM=?) and says whether
// it can be a site's line ("line = modem DEVICE" in BOARD.CFG).
//
// Exit status: 0 when the modem is a Class 1 fax modem ready for calls, 1
// when it answers but is not, 2 when it cannot be reached, 64 for a wrong
// command line.
#include <cstdio>
#include <string>

#include "boards/line/modem_check.h"
#include "lib/front_door.h"

namespace {

constexpr const char kUsage[] =
    "usage: faxgate-modem check DEVICE\n"
    "\n"
    "Asks the fax modem on the serial port DEVICE (a host path such as\n"
    "/dev/ttyUSB0) ATI, AT+FCLASS=?, AT+FTM=? and AT+FRM=?, prints each answer\n"
    "and says whether it can be a site's line (\"line = modem DEVICE\" in\n"
    "BOARD.CFG). No site is needed.\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 ready (a Class 1 fax modem); 1 the modem answers but\n"
    "cannot serve; 2 the device cannot be opened or does not answer; 64 bad\n"
    "usage.\n";

}  // namespace

int main(int argc, char** argv) {
  if (faxgate::ShowHelpIfAsked(argc, argv, kUsage)) return 0;
  if (argc != 3 || std::string(argv[1]) != "check") {
    std::fputs(kUsage, stderr);
    return 64;
  }
  std::string text;
  faxgate::Result r = faxgate::boards::CheckModem(argv[2], &text);
  if (!r.ok()) {
    std::fprintf(stderr, "faxgate-modem: %s\n", r.what().c_str());
    return 2;
  }
  std::fputs(text.c_str(), stdout);
  return text.find("\nready: ") != std::string::npos || text.rfind("ready: ", 0) == 0 ? 0 : 1;
}
