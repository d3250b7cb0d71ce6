// OUTTRAY: the GammaLink board's print-queue tool.
#include "lib/front_door.h"
#include "lib/site_folders.h"
#include "printtools/outtray_printing.h"

namespace {

// The statuses listed here are produced elsewhere and must be kept in step by hand: 3, for
// example, is kExitCannotStart, and 1 is also what RunOuttray returns when InitPlatform fails.
constexpr const char kUsage[] =
    "usage: outtray [/d] [/g] [/b]\n"
    "\n"
    "OUTTRAY prints the oldest received fax waiting in OUTTRAY\\ with the\n"
    "GammaLink board's print program \\GAMMA\\FAXP.EXE (options from FAXP.CMD and\n"
    "the printer driver of SETUP\\ADM.WDP), then removes its pages.\n"
    "\n"
    "Run it in the gateway root (C:\\KVS, that is $FAXGATE_DRIVE_C/KVS).\n"
    "Switches (any case, any ending):\n"
    "  /d  debug lines; go on with less than 1000000 bytes free\n"
    "  /g  leave FAXP's output on the console\n"
    "  /b  short banner, without the product notice\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done (also when FAXP failed: the console says so); 1 no\n"
    "drive set, or not run in the gateway root; 1..17 a damaged setup file;\n"
    "3 FAXP is there but cannot be started; 4 FAXP is missing; 75 the site is\n"
    "in use by another program (KVS\\FAXGATE.LCK); 78 the watchdog cannot be\n"
    "armed; 255 less than 1000000 bytes free on the disk.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only describes the program: its name, usage text, folders, setup file and the function that
  // does the work. RunOuttray is handed over as a pointer, and whatever RunGatewayProgram returns
  // becomes the exit status of the process.
  const faxgate::GatewayProgram program = {"OUTTRAY", kUsage, faxgate::kPrintQueueFolders, faxgate::kAdminSetupFile,
                                            faxgate::printtools::RunOuttray};
  return faxgate::RunGatewayProgram(argc, argv, program);
}
