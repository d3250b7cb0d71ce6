// MAILHUB, GammaLink build.
#include "gammalink/pass_driver.h"
#include "lib/front_door.h"
#include "lib/site_folders.h"

namespace {

// Written by hand: when a switch, a folder or an exit status changes elsewhere, this text has to
// be changed with it. The pieces join into one string, so every line needs its own \n and each
// backslash in a path is doubled.
constexpr const char kUsage[] =
    "usage: mailhub-gammalink [/d] [/v] [/g] [/q] [/r] [/b] [/s] [/t]\n"
    "\n"
    "MAILHUB for the GammaLink board: one pass over the board's queues, the\n"
    "outbound list TRANSITLIST\\OUTLIST and the received faxes. It submits due\n"
    "faxes as GCL jobs, follows submitted ones through the board's queues,\n"
    "writes each item's status and notice, and turns received faxes into\n"
    "INCOMING\\ files, OUTTRAY\\ pages and TRANSITLIST\\INLIST items.\n"
    "\n"
    "Run it in the gateway root (C:\\KVS, that is $FAXGATE_DRIVE_C/KVS), with the\n"
    "board's programs in \\GAMMA\\. Switches (any case, any ending: /DEBUG is /d):\n"
    "  /d  debug lines; go on with less than 1000000 bytes free\n"
    "  /v  verbose traces\n"
    "  /g  leave the board programs' output on the console (not CONFILE.LOG)\n"
    "  /q  quality clean-up of the job files\n"
    "  /r  let the board retry a failed fax itself\n"
    "  /b  short banner, without the product notice\n"
    "  /s  take only the faxes this gateway received\n"
    "  /t  keep the TIFF pages of received faxes\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done; 1 no drive set, or not run in the gateway root;\n"
    "1..17 a damaged setup file (SETUP\\ADM.WDP, SETUP\\SRV.WDP); 3 a board\n"
    "program cannot be started; 4 a board program is missing; 75 the site is\n"
    "in use by another program (KVS\\FAXGATE.LCK); 78 the watchdog cannot be\n"
    "armed as FAXGATE_WATCHDOG asks; 255 no FAX service in SRV.WDP, or less\n"
    "than 1000000 bytes free on the disk.\n";

}  // namespace

// Does no work of its own: the pass itself is RunMailhub, handed over as a function for
// RunGatewayProgram to use, together with the arguments as they came.
int main(int argc, char** argv) {
  // The values are matched by position, so a change in the order of GatewayProgram's fields must
  // be followed here.
  const faxgate::GatewayProgram program = {"MAILHUB", kUsage, faxgate::kPassFolders, faxgate::kAllSetupFiles,
                                            faxgate::gammalink::RunMailhub};
  // Whatever RunGatewayProgram returns becomes the exit status of the process.
  return faxgate::RunGatewayProgram(argc, argv, program);
}
