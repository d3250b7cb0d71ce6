// MAILHUB, the CFAX build of the gateway pass.
#include "cfax/gateway_pass.h"
#include "lib/front_door.h"
#include "lib/site_folders.h"

namespace {

// The exit codes overlap: 1 and 4 also fall within the 1..17 of a damaged setup file, so a calling
// script cannot tell those cases apart by the status alone.
constexpr const char kUsage[] =
    "usage: mailhub-cfax [/d] [/v] [/b]\n"
    "\n"
    "MAILHUB for the CFAX board: routes the faxes the board received (from\n"
    "\\CFAX\\INCOMING.CFX) into INCOMING\\, OUTTRAY\\ and TRANSITLIST\\INLIST, then\n"
    "converts, sends and reports every due fax of TRANSITLIST\\OUTLIST in the\n"
    "same run.\n"
    "\n"
    "Run it in the gateway root \\KVS (that is $FAXGATE_DRIVE_C/KVS), with the\n"
    "board's programs in \\CFAX\\ and FLIPSET.EXE in \\KVS\\. Switches (any case,\n"
    "any ending: /DEBUG is /d):\n"
    "  /d  debug lines; go on with less than 1000000 bytes free\n"
    "  /v  verbose traces\n"
    "  /b  short banner, without the product notice\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done; 1 no drive set, or not run in the gateway root;\n"
    "1..17 a damaged setup file (SETUP\\ADM.WDP, SETUP\\SRV.WDP); 4 a board\n"
    "program is missing; 75 the site is in use by another program\n"
    "(KVS\\FAXGATE.LCK); 78 the watchdog cannot be armed as FAXGATE_WATCHDOG\n"
    "asks; 255 no FAX service in SRV.WDP, or less than 1000000 bytes free on\n"
    "the disk.\n";

}  // namespace

int main(int argc, char** argv) {
  // Filled by position, so the values must stay in the order of GatewayProgram's fields.
  // MailhubMain is handed over here, not called.
  const faxgate::GatewayProgram program = {"MAILHUB", kUsage, faxgate::kPassFolders, faxgate::kAllSetupFiles,
                                            faxgate::cfax::MailhubMain};
  // The result becomes the process exit status, of which a waiting parent normally sees just the
  // low eight bits: -1 would arrive as 255.
  return faxgate::RunGatewayProgram(argc, argv, program);
}
