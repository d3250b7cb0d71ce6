// SHEETOUT, the CFAX print-queue tool.
#include "lib/front_door.h"
#include "lib/site_folders.h"
#include "printtools/sheetout.h"

namespace {

// Describes the print-queue tool to the shared gateway runner, which gets the command line and
// whose result becomes the exit status. The help text is fixed, so its 32767 has to be kept equal
// to kDefaultPrintCount by hand.
constexpr const char kUsage[] =
    "usage: sheetout [/d] [/v] [/b] [-p COUNT]\n"
    "\n"
    "SHEETOUT prints the received faxes waiting in OUTTRAY\\ (OUTTRAY\\<n>.001,\n"
    ".002, ...) one after another with the CFAX board's print program\n"
    "\\CFAX\\SHEETOUT.EXE and removes each once printed; it stops at the first\n"
    "fax that does not print. -p COUNT prints at most COUNT faxes (32767\n"
    "unless given).\n"
    "\n"
    "Run it in the gateway root \\KVS (that is $FAXGATE_DRIVE_C/KVS).\n"
    "Switches (any case, any ending):\n"
    "  /d  debug lines; go on with less than 1000000 bytes free\n"
    "  /v  verbose traces\n"
    "  /b  short banner, without the product notice\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done (also when a fax did not print: the console says so);\n"
    "1 no drive set, or not run in the gateway root; 1..17 a damaged setup\n"
    "file; 4 the print program is missing; 75 the site is in use by another\n"
    "program (KVS\\FAXGATE.LCK); 78 the watchdog cannot be armed; 255 less\n"
    "than 1000000 bytes free on the disk.\n";

}  // namespace

int main(int argc, char** argv) {
  // The values are matched by position, so their order matters. SheetoutMain is handed over as a
  // function and not called here.
  const faxgate::GatewayProgram program = {"SHEETOUT", kUsage, faxgate::kPrintQueueFolders, faxgate::kAdminSetupFile,
                                            faxgate::printtools::SheetoutMain};
  // argc and argv go on unchanged, so no switch, not even --help, is handled in main itself.
  return faxgate::RunGatewayProgram(argc, argv, program);
}
