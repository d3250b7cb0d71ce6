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

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "check") {
    std::fprintf(stderr, "usage: faxgate-modem check DEVICE\n");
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
